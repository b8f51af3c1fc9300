#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/enginetexts.h"
#include "engine/unbundleddaycount.h"
#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/itemnames.h"
#include "refdata/requirement.h"

namespace hrg {

// Codes, trigger kinds and settings shared by the outpatient and admitted care
// modes and their components.
inline constexpr std::string_view kKindOpcs = kProcedureKind;
inline constexpr std::string_view kKindDefault = "Default";
inline constexpr std::string_view kListProcedureHierarchy = kProcedureHierarchyList;
inline constexpr std::string_view kFlagProcedure = "P";
// The unbundling category of rehabilitation, whose HRGs are counted in days.
inline constexpr std::string_view kSettingRehabilitation = "Urehab";
// The procedure unbundling categories, each a setting of the trigger table
// searched under kind "OPCS", in the order in which they are searched.
inline constexpr std::array<std::string_view, 9> kUnbundlingCategories = {
    "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", kSettingRehabilitation,
    "URenal"};
// What a search of every unbundling category needs: kind "OPCS" of each
// category's setting, in the order of kUnbundlingCategories.
inline constexpr std::array<Requirement, kUnbundlingCategories.size()> kUnbundlingCategoryNeeds =
    [] {
      std::array<Requirement, kUnbundlingCategories.size()> needs{};
      for (size_t i = 0; i < needs.size(); ++i) {
        needs[i] = NeedTriggerKind(kUnbundlingCategories[i], kKindOpcs);
      }
      return needs;
    }();
// The palliative tables' answer for "no palliative HRG".
inline constexpr std::string_view kHrgNoPalliativeCare = "UZ99";

// Outpatient searches count every procedure code, the dominant one included.
inline constexpr bool kOutpatientExcludeDgvp = false;

// Appends "hrg*days" to the record's "UnbundledHRG": the form of an unbundled
// HRG counted in days (rehabilitation, palliative care).
void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days);

}  // namespace hrg
