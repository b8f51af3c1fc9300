#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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
      "Id", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "MAINSPEF",
      "TRETSPEF", "NEOCARE", "EpiDur", "EpiDurV", "CRITICALCAREDAYS", "REHABILITATIONDAYS",
      "SPCDAYS", "PROCODET",
      // What the grouping steps derive.
      "HRG", "GroupingMethodFlag", "DGVP", "PBC", "DiagHRG", "ProcHRG", "TraumaHRG", "BurnHRG",
      "ExceptHRG", "UnbundledHRG", "DomTraumaProcedure", "HRG_ERROR", "SSC", "BP", "EpiDurValue",
      "ReportingEpiDur", "SpellReportFlag", "AgeType", "AdmiType", "AdmiTypeNE",
      // The rule gates' positions.
      "GateTriggerPos", "GateTriggerField",
      // The spell's own.
      "EpiCount", "PDiag", "SDiag", "SpellSSC", "PSSCLASSPAT", "PSSAge", "SpellEpiDurValue",
      "SpellReportingEpiDur"};
};

template <>
struct KnownItemNames<std::vector<std::string>> {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Diagnosis",   "Procedure", "DiagnosisOld", "ProcedureOld", "DiagnosisCC", "UnbundledHRG",
      "EpiDurArray", "SSC",       "SpellSSC",     "DGVP",         "BP",          "SDiag"};
};

}  // namespace hrg
