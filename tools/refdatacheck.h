#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "refdata/requirement.h"

namespace hrg {
class ModeProcessorBase;
class ReferenceData;
}  // namespace hrg

namespace hrg::cli {

// The requirements that `data` lacks and Init cannot do without, in the order
// of the declaration; the first is the one that stops Init.
std::vector<const Requirement*> MissingRequirements(std::span<const Requirement> requirements,
                                                    const ReferenceData& data);

// The requirements that `data` lacks and Init does without.
std::vector<const Requirement*> MissingOptional(std::span<const Requirement> requirements,
                                                const ReferenceData& data);

// What stopped the mode's last Init: its initFailure without the mode's name
// in front; empty when it succeeded.
std::string InitFailureReason(const ModeProcessorBase& mode);

// Why the table of a file is not whole, by file name: "Lists.csv.enc" to
// "the missing Lists.csv.enc". A file whose table is whole is not in it.
using FileCauses = std::map<std::string, std::string, std::less<>>;

// What `hrg check` says of one mode, from its declaration and its last Init
// (or, when `initialised` is false and Init never ran, what would stop it):
// a line "ok", or "FAILED: " with what stops Init, then "also missing: " for
// each other entry Init cannot do without, then "warning: " for each entry
// it does without and what that costs (neither with `firstOnly`). An entry
// of a file in `causes` says what it follows from; of such a file only the
// first entry is named, the others counted.
std::vector<std::string> DescribeModeCheck(const ModeProcessorBase& mode, bool initialised,
                                           const ReferenceData& data, bool firstOnly,
                                           const FileCauses& causes = {});

// What a mode does without in `data`, one line per entry and what that
// costs, as `hrg check` warns of it (without "warning: ").
std::vector<std::string> ModeWarnings(const ModeProcessorBase& mode, const ReferenceData& data);

// True when no table holds more than a handful of entries: the sign of a
// wrong table key.
bool TablesLookEmpty(const ReferenceData& data);

}  // namespace hrg::cli
