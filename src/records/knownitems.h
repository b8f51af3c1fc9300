#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "records/itemnames.h"

namespace hrg {

// The item names that the grouping steps read and write over and over (those
// of admitted care, whose spells use items most), for ItemStore: each has a
// fixed place in a record, reached from its digest with a multiply, a shift
// and one read of a small table, all of which the compiler does itself for a
// constant name. Other names are found by the store's hash search. Adding or
// removing a name here changes how fast its item is found, never what a
// record holds. Names are at most 20 bytes long, and at most 254 per kind.
template <typename Value>
struct KnownItemNames {
  static constexpr std::array<std::string_view, 0> kNames{};
};

template <>
struct KnownItemNames<std::string> {
  static constexpr std::array<std::string_view, 47> kNames = {
      // An episode as sent, and its checks.
      kItemId, kItemAge, kItemSex, kItemClasspat, kItemAdmisorc, kItemAdmimeth, kItemDisdest,
      kItemDismeth, kItemMainspef, kItemTretspef, kItemNeocare, kItemEpiDur, kItemEpiDurV,
      kItemCriticalcaredays, kItemRehabilitationdays, kItemSpcdays, kItemProcodet,
      // What the grouping steps derive.
      kItemHrg, kItemGroupingMethodFlag, kItemDgvp, kItemPbc, kItemDiagHrg, kItemProcHrg,
      kItemTraumaHrg, kItemBurnHrg, kItemExceptHrg, kItemUnbundledHrg, kItemDomTraumaProcedure,
      kItemHrgError, kItemSsc, kItemBp, kItemEpiDurValue, kItemReportingEpiDur,
      kItemSpellReportFlag, kItemAgeType, kItemAdmiType, kItemAdmiTypeNe,
      // The rule gates' positions.
      kItemGateTriggerPos, kItemGateTriggerField,
      // The spell's own.
      kItemEpiCount, kItemPDiag, kItemSDiag, kItemSpellSsc, kItemPssclasspat, kItemPssAge,
      kItemSpellEpiDurValue, kItemSpellReportingEpiDur};
};

template <>
struct KnownItemNames<std::vector<std::string>> {
  static constexpr std::array<std::string_view, 12> kNames = {
      kItemDiagnosis,   kItemProcedure,    kItemDiagnosisOld, kItemProcedureOld,
      kItemDiagnosisCc, kItemUnbundledHrg, kItemEpiDurArray,  kItemSsc,
      kItemSpellSsc,    kItemDgvp,         kItemBp,           kItemSDiag};
};

}  // namespace hrg
