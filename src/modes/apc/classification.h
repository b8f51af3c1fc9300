#pragma once

#include "records/datarecord.h"

namespace hrg {

// Appends to "DiagnosisCC" every element of "Diagnosis" except the secondary
// codes of the primary diagnosis's own three-character category that end in
// "9" in the fourth place or repeat the primary code. A record without
// diagnoses (a failed episode, an empty spell) appends nothing.
void BuildDiagnosisCC(DataRecord& record);

// The patient types of the record that represents the spell: "AgeType" from
// "PSSAge", "AdmiType" and "AdmiTypeNE" from "PSSCLASSPAT" and "ADMIMETH".
void DeriveProfileTypes(DataRecord& record);

}  // namespace hrg
