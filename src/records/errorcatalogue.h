#pragma once

#include <string>
#include <string_view>

namespace hrg {

// Catalogue numbers of the messages an ErrorEntry refers to. The texts live in
// errorcatalogue.cpp; number 1 means the entry's value is the message itself.
enum MessageId : int {
  kMsgEmpty = 0,
  kMsgFreeText = 1,
  kMsgBlank = 2,
  kMsgInvalid = 3,
  kMsgUz01InvalidPrimaryDiagnosis = 4,
  kMsgUz02PoorlyCodedPrimaryDiagnosis = 5,
  kMsgNotUniqueInSpell = 6,
  kMsgSpellExceeds87Episodes = 7,
  kMsgRisesMoreThanExpected = 8,
  kMsgFallsInSpell = 9,
  kMsgInconsistentInSpell = 10,
  kMsgUz05InvalidProcedure = 11,
  kMsgUz06PoorlyCodedProcedure = 12,
  kMsgUz14RenalError = 13,
  kMsgUz11NeonatalError = 14,
  kMsgUz21CcacInappropriate = 15,
  kMsgUz13AccError = 16,
  kMsgUz03DiagnosisConflictsWithAge = 17,
  kMsgUz04DiagnosisConflictsWithSite = 18,
  kMsgUz15BurnsUnspecified = 19,
};

inline constexpr int kMessageCount = 20;

// Section an error is filed against.
enum Section : int { kSectionEpisode = 0, kSectionSpell = 1 };

// The catalogue text of a message number; the empty text for numbers outside
// the catalogue.
std::string_view MessageText(int messageId);

// "episode" or "spell"; the empty text for other values.
std::string_view SectionName(int section);

// One problem found in a case. A plain value, never changed after it is added.
struct ErrorEntry {
  std::string field;
  std::string value;
  std::string index;
  int messageId = kMsgEmpty;
  int section = kSectionEpisode;

  // An error about the element at `position` of an array item.
  static ErrorEntry AtPosition(std::string_view field, std::string_view value, long long position,
                               int messageId, int section);
  // An error about a whole item (empty index).
  static ErrorEntry Plain(std::string_view field, std::string_view value, int messageId,
                          int section);
  // A message that has no catalogue text: travels in `value` with number 1.
  static ErrorEntry FreeText(std::string_view field, std::string_view text, int section);
};

}  // namespace hrg
