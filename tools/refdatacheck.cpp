#include "refdatacheck.h"

#include <utility>

#include "modes/modeprocessorbase.h"
#include "refdata/referencedata.h"

namespace hrg::cli {
namespace {

std::vector<const Requirement*> Select(std::span<const Requirement> requirements,
                                       const ReferenceData& data,
                                       bool (*test)(const Requirement&, const ReferenceData&)) {
  std::vector<const Requirement*> selected;
  for (const Requirement& requirement : requirements) {
    if (test(requirement, data)) selected.push_back(&requirement);
  }
  return selected;
}

// One warning per missing entry; the rules of one validation list share it.
std::vector<std::string> Warnings(const std::vector<const Requirement*>& missing) {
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
    std::string consequence = Consequence(*requirements.front());
    if (requirements.size() > 1 &&
        requirements.front()->table == Requirement::Table::ValidationList) {
      consequence = "the validation rules of";
      for (size_t i = 0; i < requirements.size(); ++i) {
        consequence += (i ? ", \"" : " \"") + std::string(requirements[i]->loss) + "\"";
      }
      consequence += " are left out";
    }
    lines.push_back("warning: " + entry + ": " + consequence);
  }
  return lines;
}

}  // namespace

std::string InitFailureReason(const ModeProcessorBase& mode) {
  const std::string& failure = mode.initFailure();
  const std::string named = std::string(mode.GetName()) + ": ";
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
                                           const ReferenceData& data, bool firstOnly) {
  std::vector<std::string> lines;
  if (initialised) {
    lines.emplace_back("ok");
  } else {
    const std::string reason = InitFailureReason(mode);
    lines.push_back("FAILED: " + reason);
    for (const Requirement* requirement : MissingRequirements(mode.requirements(), data)) {
      const std::string entry = DescribeMissing(*requirement);
      if (!firstOnly && entry != reason) lines.push_back("also missing: " + entry);
    }
  }
  if (firstOnly) return lines;
  for (std::string& warning : Warnings(MissingOptional(mode.requirements(), data))) {
    lines.push_back(std::move(warning));
  }
  return lines;
}

bool TablesLookEmpty(const ReferenceData& data) {
  constexpr size_t kFew = 2;
  return data.validationLists.size() <= kFew && data.codeLists.size() <= kFew &&
         data.rules.size() <= kFew && data.triggers.size() <= kFew;
}

}  // namespace hrg::cli
