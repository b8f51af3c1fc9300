#include "records/fieldcatalogue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/texttable.h"

namespace hrg {
namespace {

using FieldTypeRegistry = TextMap<FieldType>;
using FieldAttributes = TextMap<FieldAttributeList>;
using ModeFieldAttributes = TextMap<FieldAttributes>;

FieldTypeRegistry BuildFieldTypeRegistry() {
  // clang-format off
  static constexpr const char* kArrayNames[] = {
      "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",        "RenalBBV",
      "Treat",        "Invest",    "ACCDays",      "Diagnosis",   "DiagnosisCC",
      "EpiDurArray",  "SSC",       "SpellSSC",     "BP"};
  // "PINV" and "PTRE" are the emergency medicine pair that gave the HRG; they
  // are registered so that a host can ask for them as extra spell items.
  static constexpr const char* kStringNames[] = {
      "HRG",         "ALT_HRG",     "GroupingMethodFlag",
      "DGVP",        "Loopback1",   "Loopback2",
      "Loopback3",   "Id",          "Age",
      "SEX",         "RenalMod",    "RenalSite",
      "RenalAccess", "HBV",         "HCV",
      "HIV",         "MAINSPEF",    "TRETSPEF",
      "FIRSTATT",    "AEPatGroup",  "ACC_CCUF",
      "BCSD",        "ACSD",        "BRSD",
      "ARSD",        "RSD",         "NSD",
      "DSD",         "LSD",         "CCL2D",
      "CCL3D",       "CC_Start_Date", "CC_Discharge_Date",
      "Calc_CC_Days", "Flag",       "PCC_CCUF",
      "PerWt",       "PerWtBand",   "GestLen",
      "Age_days",    "NCC_CCUF",    "CCDate",
      "DISDATE",     "EpiCount",    "ADMISORC",
      "ADMIMETH",    "CLASSPAT",    "CRITICALCAREDAYS",
      "DISDEST",     "DISMETH",     "EpiDur",
      "REHABILITATIONDAYS", "NEOCARE", "PBC",
      "SPCDAYS",     "SpellReportFlag", "PDiag",
      "SDiag",       "AgeType",     "AdmiType",
      "AdmiTypeNE",  "PSSCLASSPAT", "PSSAge",
      "PROCODET",    "ReportingEpiDur", "Trimpoint",
      "ExcessBeddays", "SpellReportingEpiDur", "SpellTrimpoint",
      "SpellExcessBeddays", "EpiDurV", "EpiDurValue",
      "SpellEpiDurValue", "PINV",   "PTRE"};
  // clang-format on
  FieldTypeRegistry registry;
  for (const char* name : kArrayNames) registry.emplace(name, FieldType::StringArray);
  for (const char* name : kStringNames) registry.emplace(name, FieldType::String);
  return registry;
}

FieldAttributes BuildFieldAttributes() {
  const FieldAttributeList defaultOne = {{"default", "1"}};
  const FieldAttributeList defaultCcDate = {{"default", "20220401"}};
  const FieldAttributeList defaultZero = {{"default", "0"}};
  const FieldAttributeList defaultUnknown = {{"default", "UNK"}};
  const FieldAttributeList required = {{"required", "true"}};
  FieldAttributes attributes = {
      {"Id", {{"persistOnCopy", "true"}}},
      {"PROCODET", {{"default", "XXX"}, {"persistOnCopy", "true"}}},
      {"Diagnosis",
       {{"uppercase", "true"}, {"persistOnCopy", "true"}, {"persistOnCopyLimit", "1"}}},
      {"Procedure", {{"uppercase", "true"}}},
      {"Age", {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "25"}}},
      {"SEX", {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "1"}}},
      {"DISDATE",
       {{"required", "true"},
        {"default", "20220410"},
        {"persistOnCopy", "true"},
        {"date", "true"}}},
      {"MAINSPEF", {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}}},
      {"TRETSPEF", {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}}},
      {"FIRSTATT", {{"required", "true"}, {"default", "1"}}},
      {"ACC_CCUF", {{"required", "true"}, {"default", "01"}}},
      {"PCC_CCUF", {{"required", "true"}, {"default", "04"}, {"persistOnCopy", "true"}}},
      {"PerWt", {{"required", "true"}, {"default", "3.000"}, {"persistOnCopy", "true"}}},
      {"GestLen", {{"required", "true"}, {"default", "40"}, {"persistOnCopy", "true"}}},
      {"Age_days", {{"required", "true"}, {"default", "0"}, {"incrementOnCopy", "1"}}},
      {"NCC_CCUF", {{"required", "true"}, {"default", "13"}, {"persistOnCopy", "true"}}},
      {"CCDate",
       {{"required", "true"}, {"default", "20220401"}, {"incrementOnCopy", "1"}, {"date", "true"}}},
      {"ADMISORC", {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}}},
      {"ADMIMETH", {{"required", "true"}, {"default", "11"}, {"persistOnCopy", "true"}}},
      {"DISMETH", {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}}},
      {"DISDEST", {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}}},
      {"CLASSPAT", {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}}},
      {"NEOCARE", {{"default", "8"}, {"persistOnCopy", "true"}}},
      {"EpiDur", {{"required", "true"}, {"default", "0"}, {"persistOnCopy", "true"}}},
  };
  for (const char* name :
       {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"}) {
    attributes.emplace(name, defaultOne);
  }
  for (const char* name : {"CC_Start_Date", "CC_Discharge_Date"}) {
    attributes.emplace(name, defaultCcDate);
  }
  for (const char* name : {"CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"}) {
    attributes.emplace(name, defaultZero);
  }
  for (const char* name : {"HBV", "HCV", "HIV"}) attributes.emplace(name, defaultUnknown);
  for (const char* name : {"RenalMod", "RenalSite"}) attributes.emplace(name, required);
  return attributes;
}

ModeFieldAttributes BuildModeFieldAttributes() {
  ModeFieldAttributes attributes;
  FieldAttributes& apc = attributes["APC"];
  apc.emplace("Id", FieldAttributeList{{"required", "true"}, {"persistOnCopy", "true"}});
  apc.emplace("PROCODET", FieldAttributeList{
                              {"required", "true"}, {"default", "XXX"}, {"persistOnCopy", "true"}});
  apc.emplace("Diagnosis", FieldAttributeList{{"required", "true"},
                                              {"requiredLimit", "1"},
                                              {"uppercase", "true"},
                                              {"persistOnCopy", "true"},
                                              {"persistOnCopyLimit", "1"}});
  attributes["NRD"].emplace("Age", FieldAttributeList{{"required", "true"}});
  attributes["EM"].emplace("Age", FieldAttributeList{{"required", "true"}});
  attributes["PCC"].emplace("Diagnosis", FieldAttributeList{{"uppercase", "true"}});
  return attributes;
}

// Built once when the library is loaded, before any export can run, and never
// modified afterwards.
const FieldTypeRegistry kFieldTypeRegistry = BuildFieldTypeRegistry();

// The response writer asks the kind of every field it writes. The catalogue
// is small and fixed, so its names are kept by length, each with the word a
// TextProbe makes of it: a search compares a few words and no hash.
class FieldTypeIndex {
 public:
  explicit FieldTypeIndex(const FieldTypeRegistry& registry) {
    for (const auto& [name, type] : registry) {
      byLength_[BucketOf(name)].push_back(Candidate{TextProbe::WordOf(name), name, type});
    }
  }
  FieldType find(std::string_view name) const {
    const uint64_t word = TextProbe::WordOf(name);
    for (const Candidate& candidate : byLength_[BucketOf(name)]) {
      if (candidate.word != word) continue;
      if (name.size() <= TextProbe::kWordBytes || candidate.name == name) return candidate.type;
    }
    return FieldType::None;
  }

 private:
  struct Candidate {
    uint64_t word;
    std::string_view name;  // into the registry
    FieldType type;
  };
  // One bucket per length; the last takes every longer name (compared in full).
  static constexpr size_t kBuckets = 32;
  static size_t BucketOf(std::string_view name) { return std::min(name.size(), kBuckets - 1); }
  std::array<std::vector<Candidate>, kBuckets> byLength_;
};

const FieldTypeIndex kFieldTypeIndex(kFieldTypeRegistry);
const FieldAttributes kFieldAttributes = BuildFieldAttributes();
const ModeFieldAttributes kModeFieldAttributes = BuildModeFieldAttributes();

}  // namespace

FieldType FieldTypeOf(std::string_view name) { return kFieldTypeIndex.find(name); }

const FieldAttributeList* FieldAttributesFor(std::string_view mode, std::string_view name) {
  if (const FieldAttributes* modeAttributes = FindTextPtr(kModeFieldAttributes, mode)) {
    if (const FieldAttributeList* list = FindTextPtr(*modeAttributes, name)) return list;
  }
  return FindTextPtr(kFieldAttributes, name);
}

size_t RegisteredFieldCount() { return kFieldTypeRegistry.size(); }

}  // namespace hrg
