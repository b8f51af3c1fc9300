/*
 * Answers two questions about a data item by its name: whether it holds one string or an array,
 * and which schema attributes it carries in a given mode. Builder functions fill constant tables
 * once during static initialisation, and the public functions at the end only search them. Kind
 * lookups go through an index bucketed by name length, whose entries view the names held in the
 * registry, so the registry has to be built first and stay unchanged. Attribute lookups try the
 * mode's table and then the general one. The attributes are plain text pairs that nothing here
 * interprets.
 */
#include "records/fieldcatalogue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/texttable.h"
#include "records/itemnames.h"

namespace hrg {
namespace {

using FieldTypeRegistry = TextMap<FieldType>;
using FieldAttributes = TextMap<FieldAttributeList>;
using ModeFieldAttributes = TextMap<FieldAttributes>;

// A name declared in itemnames.h gets a kind only if it is also listed here. "DiagnosisOld" and
// "DiagHRG", for instance, are in neither list, so their kind is FieldType::None, while
// "ProcedureOld" is a StringArray.
FieldTypeRegistry BuildFieldTypeRegistry() {
  // clang-format off
  static constexpr std::string_view kArrayNames[] = {
      kItemUnbundledHrg, kItemProcedure,    kItemProcedureOld, kItemCcac,
      kItemRenalBbv,     kItemTreat,        kItemInvest,       kItemAccDays,
      kItemDiagnosis,    kItemDiagnosisCc,  kItemEpiDurArray,  kItemSsc,
      kItemSpellSsc,     kItemBp};
  // "PINV" and "PTRE" are the emergency medicine pair that gave the HRG; they
  // are registered so that a host can ask for them as extra spell items.
  static constexpr std::string_view kStringNames[] = {
      kItemHrg,                  kItemAltHrg,               kItemGroupingMethodFlag,
      kItemDgvp,                 kItemLoopback1,            kItemLoopback2,
      kItemLoopback3,            kItemId,                   kItemAge,
      kItemSex,                  kItemRenalMod,             kItemRenalSite,
      kItemRenalAccess,          kItemHbv,                  kItemHcv,
      kItemHiv,                  kItemMainspef,             kItemTretspef,
      kItemFirstatt,             kItemAePatGroup,           kItemAccCcuf,
      kItemBcsd,                 kItemAcsd,                 kItemBrsd,
      kItemArsd,                 kItemRsd,                  kItemNsd,
      kItemDsd,                  kItemLsd,                  kItemCcl2d,
      kItemCcl3d,                kItemCcStartDate,          kItemCcDischargeDate,
      kItemCalcCcDays,           kItemFlag,                 kItemPccCcuf,
      kItemPerWt,                kItemPerWtBand,            kItemGestLen,
      kItemAgeDays,              kItemNccCcuf,              kItemCcDate,
      kItemDisdate,              kItemEpiCount,             kItemAdmisorc,
      kItemAdmimeth,             kItemClasspat,             kItemCriticalcaredays,
      kItemDisdest,              kItemDismeth,              kItemEpiDur,
      kItemRehabilitationdays,   kItemNeocare,              kItemPbc,
      kItemSpcdays,              kItemSpellReportFlag,      kItemPDiag,
      kItemSDiag,                kItemAgeType,              kItemAdmiType,
      kItemAdmiTypeNe,           kItemPssclasspat,          kItemPssAge,
      kItemProcodet,             kItemReportingEpiDur,      kItemTrimpoint,
      kItemExcessBeddays,        kItemSpellReportingEpiDur, kItemSpellTrimpoint,
      kItemSpellExcessBeddays,   kItemEpiDurV,              kItemEpiDurValue,
      kItemSpellEpiDurValue,     kItemPinv,                 kItemPtre};
  // clang-format on
  FieldTypeRegistry registry;
  // Arrays go in first and emplace leaves an existing key alone, so a name put in both lists by
  // mistake would stay a StringArray.
  for (std::string_view name : kArrayNames) registry.emplace(name, FieldType::StringArray);
  for (std::string_view name : kStringNames) registry.emplace(name, FieldType::String);
  return registry;
}

// Builds the general lists, used when a mode has none of its own for a name. A registered name
// need not appear here: "RenalAccess" and "CCAC" have no entry, so their lookup gives null unless
// a mode adds one.
FieldAttributes BuildFieldAttributes() {
  const FieldAttributeList defaultOne = {{"default", "1"}};
  const FieldAttributeList defaultCcDate = {{"default", "20220401"}};
  const FieldAttributeList defaultZero = {{"default", "0"}};
  const FieldAttributeList defaultUnknown = {{"default", "UNK"}};
  const FieldAttributeList required = {{"required", "true"}};
  // Pairs a name with its list for the table below, which exists only while this function runs;
  // the map receives copies of the lists.
  struct NamedList {
    std::string_view name;
    FieldAttributeList attributes;
  };
  const NamedList lists[] = {
      {kItemId, {{"persistOnCopy", "true"}}},
      {kItemProcodet, {{"default", "XXX"}, {"persistOnCopy", "true"}}},
      {kItemDiagnosis,
       {{"uppercase", "true"}, {"persistOnCopy", "true"}, {"persistOnCopyLimit", "1"}}},
      {kItemProcedure, {{"uppercase", "true"}}},
      {kItemAge, {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "25"}}},
      {kItemSex, {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "1"}}},
      {kItemDisdate,
       {{"required", "true"},
        {"default", "20220410"},
        {"persistOnCopy", "true"},
        {"date", "true"}}},
      {kItemMainspef, {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}}},
      {kItemTretspef, {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}}},
      {kItemFirstatt, {{"required", "true"}, {"default", "1"}}},
      {kItemAccCcuf, {{"required", "true"}, {"default", "01"}}},
      {kItemPccCcuf, {{"required", "true"}, {"default", "04"}, {"persistOnCopy", "true"}}},
      {kItemPerWt, {{"required", "true"}, {"default", "3.000"}, {"persistOnCopy", "true"}}},
      {kItemGestLen, {{"required", "true"}, {"default", "40"}, {"persistOnCopy", "true"}}},
      {kItemAgeDays, {{"required", "true"}, {"default", "0"}, {"incrementOnCopy", "1"}}},
      {kItemNccCcuf, {{"required", "true"}, {"default", "13"}, {"persistOnCopy", "true"}}},
      {kItemCcDate,
       {{"required", "true"}, {"default", "20220401"}, {"incrementOnCopy", "1"}, {"date", "true"}}},
      {kItemAdmisorc, {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}}},
      {kItemAdmimeth, {{"required", "true"}, {"default", "11"}, {"persistOnCopy", "true"}}},
      {kItemDismeth, {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}}},
      {kItemDisdest, {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}}},
      {kItemClasspat, {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}}},
      {kItemNeocare, {{"default", "8"}, {"persistOnCopy", "true"}}},
      {kItemEpiDur, {{"required", "true"}, {"default", "0"}, {"persistOnCopy", "true"}}},
  };
  // The table and the loops below name disjoint sets of items. Keep it so: a second emplace for
  // the same name would be dropped without notice, not merged with the first list.
  FieldAttributes attributes;
  for (const NamedList& list : lists) attributes.emplace(list.name, list.attributes);
  for (std::string_view name : {kItemBcsd, kItemAcsd, kItemBrsd, kItemArsd, kItemRsd, kItemNsd,
                                kItemDsd, kItemLsd, kItemCcl2d, kItemCcl3d}) {
    attributes.emplace(name, defaultOne);
  }
  for (std::string_view name : {kItemCcStartDate, kItemCcDischargeDate}) {
    attributes.emplace(name, defaultCcDate);
  }
  for (std::string_view name : {kItemCriticalcaredays, kItemRehabilitationdays, kItemSpcdays}) {
    attributes.emplace(name, defaultZero);
  }
  for (std::string_view name : {kItemHbv, kItemHcv, kItemHiv})
    attributes.emplace(name, defaultUnknown);
  // These two are required but carry no default, unlike the other required items in the general
  // lists.
  for (std::string_view name : {kItemRenalMod, kItemRenalSite}) attributes.emplace(name, required);
  return attributes;
}

// A list here replaces the general one for its mode and name; the two are never merged. Every
// attribute that should still hold must therefore be repeated, as the "APC" lists do with
// "persistOnCopy".
ModeFieldAttributes BuildModeFieldAttributes() {
  ModeFieldAttributes attributes;
  // The reference is last used before another mode is added, so it does not rely on surviving
  // later insertions into the outer map.
  FieldAttributes& apc = attributes["APC"];
  apc.emplace(kItemId, FieldAttributeList{{"required", "true"}, {"persistOnCopy", "true"}});
  apc.emplace(
      kItemProcodet,
      FieldAttributeList{{"required", "true"}, {"default", "XXX"}, {"persistOnCopy", "true"}});
  apc.emplace(kItemDiagnosis, FieldAttributeList{{"required", "true"},
                                                 {"requiredLimit", "1"},
                                                 {"uppercase", "true"},
                                                 {"persistOnCopy", "true"},
                                                 {"persistOnCopyLimit", "1"}});
  // With only "required" here, "Age" in this mode loses the general default "25" and
  // "persistOnCopy". In "APC", which has no "Age" list, both still apply.
  attributes["NRD"].emplace(kItemAge, FieldAttributeList{{"required", "true"}});
  attributes["EM"].emplace(kItemAge, FieldAttributeList{{"required", "true"}});
  attributes["PCC"].emplace(kItemDiagnosis, FieldAttributeList{{"uppercase", "true"}});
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
  // Stores views of the registry's keys rather than copies, so the registry must outlive the index
  // and must not be modified after this runs.
  explicit FieldTypeIndex(const FieldTypeRegistry& registry) {
    for (const auto& [name, type] : registry) {
      byLength_[BucketOf(name)].push_back(Candidate{TextProbe::WordOf(name), name, type});
    }
  }
  FieldType find(std::string_view name) const {
    const uint64_t word = TextProbe::WordOf(name);
    // Equal length is implied by the bucket, except in the last one. "HRG" is sought only among
    // the three-letter names.
    for (const Candidate& candidate : byLength_[BucketOf(name)]) {
      if (candidate.word != word) continue;
      // For a name that fits in the word, equal words within one length bucket settle the match. A
      // longer name may share its word with another, so its full text is compared, and a mismatch
      // moves on to the next candidate.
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
  // A name of 20 bytes goes to bucket 20, and one of 40 bytes to min(40, 31) = 31, the last. The
  // subtraction keeps the result a valid index into the array.
  static size_t BucketOf(std::string_view name) { return std::min(name.size(), kBuckets - 1); }
  std::array<std::vector<Candidate>, kBuckets> byLength_;
};

// Must stay below the registry: objects in one source file are initialised in the order of their
// definitions, and this constructor reads the registry.
const FieldTypeIndex kFieldTypeIndex(kFieldTypeRegistry);
const FieldAttributes kFieldAttributes = BuildFieldAttributes();
const ModeFieldAttributes kModeFieldAttributes = BuildModeFieldAttributes();

}  // namespace

// Not for use in static initialisers of other source files, which may run before these tables are
// built.
FieldType FieldTypeOf(std::string_view name) { return kFieldTypeIndex.find(name); }

// The pointer refers into the constant tables, so the caller must not free it and may keep it
// while the program runs. An unknown mode is no error: it simply gets the general list.
const FieldAttributeList* FieldAttributesFor(std::string_view mode, std::string_view name) {
  if (const FieldAttributes* modeAttributes = FindTextPtr(kModeFieldAttributes, mode)) {
    // Even an empty list found here would be returned, because only a missing entry falls through
    // to the general table.
    if (const FieldAttributeList* list = FindTextPtr(*modeAttributes, name)) return list;
  }
  return FindTextPtr(kFieldAttributes, name);
}

// Counts distinct names, since the registry holds each key once.
size_t RegisteredFieldCount() { return kFieldTypeRegistry.size(); }

}  // namespace hrg
