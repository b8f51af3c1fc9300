/*
 * Turns the gap between what a mode declares and what the loaded tables hold into lines of text.
 * Select filters the declared requirements with a predicate, CausedEntries lets one entry per
 * broken file through and counts the others, and Warnings merges requirements that read the same.
 * Order matters around CausedEntries: Names both answers and counts, so it is asked once per
 * entry, and More comes last because it reports those counts.
 */
#include "refdatacheck.h"

#include <map>
#include <utility>

#include "modes/modeprocessorbase.h"
#include "refdata/referencedata.h"

namespace hrg::cli {
namespace {

// The result points into the storage behind `requirements`, so that storage must outlive it.
// Declaration order is kept, which lets callers treat the front as the first to fail.
std::vector<const Requirement*> Select(std::span<const Requirement> requirements,
                                       const ReferenceData& data,
                                       bool (*test)(const Requirement&, const ReferenceData&)) {
  std::vector<const Requirement*> selected;
  for (const Requirement& requirement : requirements) {
    if (test(requirement, data)) selected.push_back(&requirement);
  }
  return selected;
}

// Entries of a file whose table is not whole are named once per file, with
// what that follows from; the file's other entries are only counted.
class CausedEntries {
 public:
  explicit CausedEntries(const FileCauses& causes) : causes_(causes) {}

  // Whether to name `requirement`: its file is whole, or it is the first of
  // its file asked about.
  bool Names(const Requirement& requirement) {
    const auto cause = causes_.find(FileOf(requirement));
    if (cause == causes_.end()) return true;
    // The count rises even when the answer is false. Three entries of one broken file give true,
    // false, false and leave 3; asking twice about one entry would make More report one too many.
    return counts_[cause->first]++ == 0;
  }

  // " (follows from the missing Lists.csv.enc)", or nothing for a whole file.
  std::string Note(const Requirement& requirement) const {
    const auto cause = causes_.find(FileOf(requirement));
    return cause == causes_.end() ? "" : " (follows from " + cause->second + ")";
  }

  // "3 more entries of Lists.csv.enc<after> (all follow from ...)", per
  // file with entries not named.
  std::vector<std::string> More(std::string_view after) const {
    std::vector<std::string> lines;
    for (const auto& [file, count] : counts_) {
      // The count includes the entry already named, so 1 leaves nothing to report, 2 gives "1 more
      // entry" and 4 gives "3 more entries".
      if (count < 2) continue;
      const bool one = count == 2;
      // The lookup in causes_ cannot fail, since Names takes the keys of counts_ from that map.
      lines.push_back(std::to_string(count - 1) + (one ? " more entry of " : " more entries of ") +
                      file + std::string(after) + (one ? " (follows from " : " (all follow from ") +
                      causes_.find(file)->second + ")");
    }
    return lines;
  }

 private:
  // Held by reference, so the map must outlive this object.
  const FileCauses& causes_;
  std::map<std::string, size_t, std::less<>> counts_;
};

// One warning per missing entry; the rules of one validation list share it.
std::vector<std::string> Warnings(const std::vector<const Requirement*>& missing,
                                  CausedEntries& caused) {
  // A list searched from the front, not a map, so that the warnings keep the order of the
  // declaration.
  std::vector<std::pair<std::string, std::vector<const Requirement*>>> entries;
  for (const Requirement* requirement : missing) {
    const std::string entry = DescribeMissing(*requirement);
    auto found = entries.begin();
    while (found != entries.end() && found->first != entry) ++found;
    if (found == entries.end()) {
      entries.emplace_back(entry, std::vector<const Requirement*>{requirement});
    } else {
      found->second.push_back(requirement);
    }
  }
  std::vector<std::string> lines;
  for (const auto& [entry, requirements] : entries) {
    // Asked once per distinct entry, not per requirement: three rules sharing one list count as
    // one.
    if (!caused.Names(*requirements.front())) continue;
    std::string consequence = Consequence(*requirements.front());
    // Rules sharing a list are told as one loss: losses A and B give: the validation rules of "A",
    // "B" are left out.
    if (requirements.size() > 1 &&
        requirements.front()->table == Requirement::Table::ValidationList) {
      consequence = "the validation rules of";
      for (size_t i = 0; i < requirements.size(); ++i) {
        consequence += (i ? ", \"" : " \"") + std::string(requirements[i]->loss) + "\"";
      }
      consequence += " are left out";
    }
    lines.push_back(entry + caused.Note(*requirements.front()) + ": " + consequence);
  }
  for (std::string& more : caused.More(" missing"))
    lines.push_back(more + ": the mode does without");
  return lines;
}

}  // namespace

std::string InitFailureReason(const ModeProcessorBase& mode) {
  const std::string& failure = mode.initFailure();
  const std::string named = std::string(mode.GetName()) + ": ";
  // compare stops at the end of a shorter string, so an empty failure, or one without the prefix,
  // does not match and is returned unchanged.
  if (failure.compare(0, named.size(), named) == 0) return failure.substr(named.size());
  return failure;
}

std::vector<const Requirement*> MissingRequirements(std::span<const Requirement> requirements,
                                                    const ReferenceData& data) {
  return Select(requirements, data, StopsInit);
}

std::vector<const Requirement*> MissingOptional(std::span<const Requirement> requirements,
                                                const ReferenceData& data) {
  return Select(requirements, data, MissingButOptional);
}

std::vector<std::string> DescribeModeCheck(const ModeProcessorBase& mode, bool initialised,
                                           const ReferenceData& data, bool firstOnly,
                                           const FileCauses& causes) {
  std::vector<std::string> lines;
  if (initialised) {
    lines.emplace_back("ok");
  } else {
    const std::vector<const Requirement*> stopping = MissingRequirements(mode.requirements(), data);
    std::string reason = InitFailureReason(mode);
    // Without a recorded failure, as when Init never ran, the first stopping requirement supplies
    // the reason.
    if (reason.empty() && !stopping.empty()) reason = DescribeMissing(*stopping.front());
    CausedEntries caused(causes);
    const Requirement* failing = nullptr;
    for (const Requirement* requirement : stopping) {
      // The failure is only text, so its requirement is found by comparing descriptions. A failure
      // that is no missing entry matches none and gets no note.
      if (failing == nullptr && DescribeMissing(*requirement) == reason) failing = requirement;
    }
    // Called for its count alone: it marks the failing entry as the one named for its file, so the
    // loop below counts that file's other entries instead of naming them.
    if (failing != nullptr) caused.Names(*failing);
    lines.push_back("FAILED: " + reason + (failing ? caused.Note(*failing) : ""));
    if (firstOnly) return lines;
    for (const Requirement* requirement : stopping) {
      if (requirement == failing || !caused.Names(*requirement)) continue;
      lines.push_back("also missing: " + DescribeMissing(*requirement) + caused.Note(*requirement));
    }
    for (const std::string& more : caused.More("")) lines.push_back("also missing: " + more);
  }
  if (firstOnly) return lines;
  // A fresh count, so the first optional entry of a file is named even if the lines above already
  // named one of that file.
  CausedEntries caused(causes);
  for (const std::string& warning : Warnings(MissingOptional(mode.requirements(), data), caused)) {
    lines.push_back("warning: " + warning);
  }
  return lines;
}

std::vector<std::string> ModeWarnings(const ModeProcessorBase& mode, const ReferenceData& data) {
  // With no causes Names is true for every entry and More returns nothing, so each warning is
  // written out. It is a named local because CausedEntries keeps a reference to it.
  const FileCauses none;
  CausedEntries caused(none);
  return Warnings(MissingOptional(mode.requirements(), data), caused);
}

bool TablesLookEmpty(const ReferenceData& data) {
  constexpr size_t kFew = 2;
  // All four tables must be this small; three entries in one of them are enough for false.
  return data.validationLists.size() <= kFew && data.codeLists.size() <= kFew &&
         data.rules.size() <= kFew && data.triggers.size() <= kFew;
}

}  // namespace hrg::cli
