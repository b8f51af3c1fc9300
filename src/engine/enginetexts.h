#pragma once

namespace hrg {

// The trigger setting both derivations search, and their kinds.
inline constexpr const char* kCoreSetting = "Core1";
inline constexpr const char* kDiagnosisKind = "ICD";
inline constexpr const char* kProcedureKind = "OPCS";
// The code list that ranks procedures for the dominant one.
inline constexpr const char* kProcedureHierarchyList = "ProcHier";

}  // namespace hrg
