#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "csvheader.h"

namespace hrg::cli {

// How a CSV input is read: its header, whether cells are trimmed, how rows
// make spells, and the extra items to ask the plug-in for.
struct CsvInputOptions {
  CsvHeaderRules header;
  bool trim = true;
  bool unsorted = false;  // collect each spell's rows wherever they stand
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
};

// Spells whose identifier came back after other spells had started, in
// sorted reading: how many, and where the first few of them start again.
struct ContinuedSpells {
  static constexpr size_t kShown = 5;
  long count = 0;
  std::vector<RowPlace> first;
};

// One row per episode. Sorted (the default): consecutive rows with the same
// non-empty spell identifier form a spell, and a spell whose identifier
// comes back after other spells is a new spell with an input note.
// Unsorted: the whole input is read first, and each spell is made of every
// row with its identifier, in the order the spells first appear. A row
// without an identifier is a spell of its own.
class CsvCaseSource : public CaseSource {
 public:
  virtual const CsvHeader& header() const = 0;
  // So far: complete once Next has returned false.
  virtual const ContinuedSpells& continued() const = 0;
};

// Reads the header; throws std::runtime_error for one that cannot be used.
std::unique_ptr<CsvCaseSource> MakeCsvSource(std::istream& input, const CsvInputOptions& options);

}  // namespace hrg::cli
