#pragma once

#include "refdata/ruleevaluation.h"  // kProcedureItem, kDiagnosisItem and the gate items

namespace hrg {

// Items that the diagnosis- and procedure-driven derivations read and write.
inline constexpr const char* kDiagHrgItem = "DiagHRG";
inline constexpr const char* kHrgErrorItem = "HRG_ERROR";
inline constexpr const char* kProcHrgItem = "ProcHRG";

// The trigger setting both derivations search, and their kinds.
inline constexpr const char* kCoreSetting = "Core1";
inline constexpr const char* kDiagnosisKind = "ICD";
inline constexpr const char* kProcedureKind = "OPCS";
// The code list that ranks procedures for the dominant one.
inline constexpr const char* kProcedureHierarchyList = "ProcHier";

}  // namespace hrg
