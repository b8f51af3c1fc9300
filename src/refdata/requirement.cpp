/*
 * Answers questions about a mode's declared needs against loaded reference data: whether an entry
 * exists, whether its absence stops Init or only costs a feature, and how to word that. The
 * verdicts rest on IsPresent and, for needs tied to a trigger setting, on a separate lookup of
 * that setting. Nothing is cached, so each answer reflects the tables as they are at the call.
 */
#include "refdata/requirement.h"

#include "refdata/loaders.h"
#include "refdata/referencedata.h"

namespace hrg {

bool IsPresent(const Requirement& requirement, const ReferenceData& data) {
  switch (requirement.table) {
    case Requirement::Table::CodeList:
      return data.findCodeList(requirement.name) != nullptr;
    case Requirement::Table::ValidationList:
      return data.findValidationList(requirement.name) != nullptr;
    case Requirement::Table::TriggerKind:
      return data.findTriggerKind(requirement.name, requirement.kind) != nullptr;
    case Requirement::Table::TriggerValue:
      return data.findTriggerValue(requirement.name, requirement.kind, requirement.value) !=
             nullptr;
  }
  return false;
}

// StopsInit and MissingButOptional are never both true, and both are false exactly when the entry
// is present. A change to one switch needs its counterpart in the other.
bool StopsInit(const Requirement& requirement, const ReferenceData& data) {
  switch (requirement.need) {
    case Requirement::Need::Fatal:
      return !IsPresent(requirement, data);
    case Requirement::Need::FatalWithSetting:
      // With need FatalWithSetting for Core1/ICD: Core1 without ICD stops Init, while no Core1 at
      // all does not. The name must therefore be a trigger setting here.
      return data.findTriggerSetting(requirement.name) != nullptr && !IsPresent(requirement, data);
    case Requirement::Need::Warning:
      return false;
  }
  return false;
}

bool MissingButOptional(const Requirement& requirement, const ReferenceData& data) {
  switch (requirement.need) {
    case Requirement::Need::Fatal:
      return false;
    case Requirement::Need::FatalWithSetting:
      // No IsPresent call is needed: without the setting, no kind or value under it can be found.
      return data.findTriggerSetting(requirement.name) == nullptr;
    case Requirement::Need::Warning:
      return !IsPresent(requirement, data);
  }
  return false;
}

std::string_view FileOf(const Requirement& requirement) {
  switch (requirement.table) {
    case Requirement::Table::CodeList:
      return kCodeListsFile;
    case Requirement::Table::ValidationList:
      return kValidationListsFile;
    case Requirement::Table::TriggerKind:
    case Requirement::Table::TriggerValue:
      return kTriggersFile;
  }
  return {};
}

std::string Describe(const Requirement& requirement) {
  // Copied because std::string has no operator+ for a string_view.
  const std::string name(requirement.name);
  switch (requirement.table) {
    case Requirement::Table::CodeList:
      return "code list " + name;
    case Requirement::Table::ValidationList:
      return "validation list " + name;
    case Requirement::Table::TriggerKind:
      return "trigger kind " + name + "/" + std::string(requirement.kind);
    case Requirement::Table::TriggerValue:
      return "trigger value " + name + "/" + std::string(requirement.kind) + "/" +
             std::string(requirement.value);
  }
  return {};
}

std::string DescribeMissing(const Requirement& requirement) {
  return Describe(requirement) + " missing from " + std::string(FileOf(requirement));
}

std::string Consequence(const Requirement& requirement) {
  // For a validation list, loss holds only the item, so the sentence is built here; otherwise loss
  // is already the full text, empty if none was declared.
  if (requirement.table == Requirement::Table::ValidationList) {
    return "the validation rule of \"" + std::string(requirement.loss) + "\" is left out";
  }
  return std::string(requirement.loss);
}

// The result points into the caller's table, whose order decides which entry is reported.
const Requirement* FirstStoppingInit(std::span<const Requirement> requirements,
                                     const ReferenceData& data) {
  for (const Requirement& requirement : requirements) {
    if (StopsInit(requirement, data)) return &requirement;
  }
  return nullptr;
}

const CodeList* FindCodeList(const ReferenceData& data, const Requirement& requirement) {
  return data.findCodeList(requirement.name);
}

// The requirement's value is ignored, so a TriggerValue requirement yields the map its value would
// be in.
const TriggerValueMap* FindTriggerKind(const ReferenceData& data, const Requirement& requirement) {
  return data.findTriggerKind(requirement.name, requirement.kind);
}

const TriggerGroupList* FindTriggerValue(const ReferenceData& data,
                                         const Requirement& requirement) {
  return data.findTriggerValue(requirement.name, requirement.kind, requirement.value);
}

}  // namespace hrg
