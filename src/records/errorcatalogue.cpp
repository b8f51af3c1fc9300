/*
 * Holds the message and section texts and builds error entries. Entries carry numbers, and
 * MessageText and SectionName turn these into text when it is needed.
 */
#include "records/errorcatalogue.h"

#include <array>

namespace hrg {
namespace {

// The position is the message number, so the order must match MessageId: kMsgInvalid is 3 and
// finds "is invalid". A new message needs a higher kMessageCount too. The last two literals have
// no comma between them and form one text.
constexpr std::array<std::string_view, kMessageCount> kMessages = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total "
    "body surface area(TBSA) code",
};

constexpr std::array<std::string_view, 2> kSections = {"episode", "spell"};

}  // namespace

std::string_view MessageText(int messageId) {
  // Tested before the cast, because a negative number would become a huge index.
  if (messageId < 0 || messageId >= kMessageCount) return {};
  return kMessages[static_cast<size_t>(messageId)];
}

std::string_view SectionName(int section) {
  if (section < 0 || section >= static_cast<int>(kSections.size())) return {};
  return kSections[static_cast<size_t>(section)];
}

// The position is zero-based and stored as decimal text, so the first element has the index "0",
// distinct from the empty index of a Plain entry.
ErrorEntry ErrorEntry::AtPosition(std::string_view field, std::string_view value,
                                  long long position, int messageId, int section) {
  return ErrorEntry{std::string(field), std::string(value), std::to_string(position), messageId,
                    section};
}

ErrorEntry ErrorEntry::Plain(std::string_view field, std::string_view value, int messageId,
                             int section) {
  return ErrorEntry{std::string(field), std::string(value), std::string(), messageId, section};
}

// The text takes the place of the value, so such an entry has no room for the offending input.
ErrorEntry ErrorEntry::FreeText(std::string_view field, std::string_view text, int section) {
  return ErrorEntry{std::string(field), std::string(text), std::string(), kMsgFreeText, section};
}

}  // namespace hrg
