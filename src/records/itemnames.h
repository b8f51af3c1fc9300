#pragma once

#include <string_view>

namespace hrg {

// The names of the data items that the system reads and writes, each once.
// The known-item list (records/knownitems.h) and the field registry
// (records/fieldcatalogue.cpp) are built from them; the modes read and write
// items through them.
//
// Each constant is kItem followed by the item's name, each word of it
// capitalised and the rest of the word in lower case, underscores dropped. A
// word is a run of capitals and digits ("CLASSPAT", an abbreviation, gives
// kItemClasspat; "CCL2D" kItemCcl2d) or a capital with the lower-case
// letters after it ("EpiDurV" gives kItemEpiDurV, "ACCDays" kItemAccDays).

// Items of every mode.
inline constexpr std::string_view kItemId = "Id";
inline constexpr std::string_view kItemAge = "Age";
inline constexpr std::string_view kItemHrg = "HRG";
inline constexpr std::string_view kItemGroupingMethodFlag = "GroupingMethodFlag";

// The items a trigger search reads besides each rule's own item (callers set
// them first): the name of the array whose element set off the trigger, that
// element's 0-based index as decimal text, and the dominant procedure code.
inline constexpr std::string_view kItemGateTriggerField = "GateTriggerField";
inline constexpr std::string_view kItemGateTriggerPos = "GateTriggerPos";
inline constexpr std::string_view kItemDgvp = "DGVP";

// The code arrays. Arrays whose name begins with "Procedure" ("ProcedureOld")
// are subject to the DGVP exclusion; the rule loader points rules on
// complication lists at the "CC" companion of "Diagnosis"; the "Old" arrays
// keep the codes from before some were blanked.
inline constexpr std::string_view kItemDiagnosis = "Diagnosis";
inline constexpr std::string_view kItemDiagnosisCc = "DiagnosisCC";
inline constexpr std::string_view kItemDiagnosisOld = "DiagnosisOld";
inline constexpr std::string_view kItemProcedure = "Procedure";
inline constexpr std::string_view kItemProcedureOld = "ProcedureOld";

// What the diagnosis- and procedure-driven derivations write.
inline constexpr std::string_view kItemDiagHrg = "DiagHRG";
inline constexpr std::string_view kItemProcHrg = "ProcHRG";
inline constexpr std::string_view kItemHrgError = "HRG_ERROR";

// Admitted patient care: an episode as sent (other modes read several of
// these too).
inline constexpr std::string_view kItemSex = "SEX";
inline constexpr std::string_view kItemClasspat = "CLASSPAT";
inline constexpr std::string_view kItemAdmisorc = "ADMISORC";
inline constexpr std::string_view kItemAdmimeth = "ADMIMETH";
inline constexpr std::string_view kItemDisdest = "DISDEST";
inline constexpr std::string_view kItemDismeth = "DISMETH";
inline constexpr std::string_view kItemMainspef = "MAINSPEF";
inline constexpr std::string_view kItemTretspef = "TRETSPEF";
inline constexpr std::string_view kItemNeocare = "NEOCARE";
inline constexpr std::string_view kItemEpiDur = "EpiDur";
inline constexpr std::string_view kItemCriticalcaredays = "CRITICALCAREDAYS";
inline constexpr std::string_view kItemRehabilitationdays = "REHABILITATIONDAYS";
inline constexpr std::string_view kItemSpcdays = "SPCDAYS";
inline constexpr std::string_view kItemProcodet = "PROCODET";

// Admitted patient care: what the episode steps derive.
inline constexpr std::string_view kItemPbc = "PBC";
inline constexpr std::string_view kItemTraumaHrg = "TraumaHRG";
inline constexpr std::string_view kItemBurnHrg = "BurnHRG";
inline constexpr std::string_view kItemExceptHrg = "ExceptHRG";
inline constexpr std::string_view kItemDomTraumaProcedure = "DomTraumaProcedure";
inline constexpr std::string_view kItemUnbundledHrg = "UnbundledHRG";
inline constexpr std::string_view kItemSsc = "SSC";
inline constexpr std::string_view kItemBp = "BP";
inline constexpr std::string_view kItemEpiDurV = "EpiDurV";
inline constexpr std::string_view kItemEpiDurValue = "EpiDurValue";
inline constexpr std::string_view kItemReportingEpiDur = "ReportingEpiDur";
inline constexpr std::string_view kItemSpellReportFlag = "SpellReportFlag";
inline constexpr std::string_view kItemAgeType = "AgeType";
inline constexpr std::string_view kItemAdmiType = "AdmiType";
inline constexpr std::string_view kItemAdmiTypeNe = "AdmiTypeNE";

// Admitted patient care: the spell's own.
inline constexpr std::string_view kItemEpiCount = "EpiCount";
inline constexpr std::string_view kItemPDiag = "PDiag";
inline constexpr std::string_view kItemSDiag = "SDiag";
inline constexpr std::string_view kItemSpellSsc = "SpellSSC";
inline constexpr std::string_view kItemEpiDurArray = "EpiDurArray";
inline constexpr std::string_view kItemPssclasspat = "PSSCLASSPAT";
inline constexpr std::string_view kItemPssAge = "PSSAge";
inline constexpr std::string_view kItemSpellEpiDurValue = "SpellEpiDurValue";
inline constexpr std::string_view kItemSpellReportingEpiDur = "SpellReportingEpiDur";

// Known to the field catalogue, so that a host may send them and ask for them
// back as extra items; no mode computes them.
inline constexpr std::string_view kItemTrimpoint = "Trimpoint";
inline constexpr std::string_view kItemExcessBeddays = "ExcessBeddays";
inline constexpr std::string_view kItemSpellTrimpoint = "SpellTrimpoint";
inline constexpr std::string_view kItemSpellExcessBeddays = "SpellExcessBeddays";
inline constexpr std::string_view kItemLoopback1 = "Loopback1";
inline constexpr std::string_view kItemLoopback2 = "Loopback2";
inline constexpr std::string_view kItemLoopback3 = "Loopback3";

// Non-admitted consultations.
inline constexpr std::string_view kItemFirstatt = "FIRSTATT";
inline constexpr std::string_view kItemAltHrg = "ALT_HRG";

// Emergency medicine; "PINV" and "PTRE" are the investigation-treatment pair
// that gave the HRG.
inline constexpr std::string_view kItemInvest = "Invest";
inline constexpr std::string_view kItemTreat = "Treat";
inline constexpr std::string_view kItemPinv = "PINV";
inline constexpr std::string_view kItemPtre = "PTRE";
inline constexpr std::string_view kItemAePatGroup = "AEPatGroup";

// Adult critical care: the unit function, the support days (basic and advanced
// cardiovascular, basic and advanced respiratory, renal, neurological,
// dermatological, liver; level 2 and level 3 days), the period, and what the
// mode derives.
inline constexpr std::string_view kItemAccCcuf = "ACC_CCUF";
inline constexpr std::string_view kItemBcsd = "BCSD";
inline constexpr std::string_view kItemAcsd = "ACSD";
inline constexpr std::string_view kItemBrsd = "BRSD";
inline constexpr std::string_view kItemArsd = "ARSD";
inline constexpr std::string_view kItemRsd = "RSD";
inline constexpr std::string_view kItemNsd = "NSD";
inline constexpr std::string_view kItemDsd = "DSD";
inline constexpr std::string_view kItemLsd = "LSD";
inline constexpr std::string_view kItemCcl2d = "CCL2D";
inline constexpr std::string_view kItemCcl3d = "CCL3D";
inline constexpr std::string_view kItemCcStartDate = "CC_Start_Date";
inline constexpr std::string_view kItemCcDischargeDate = "CC_Discharge_Date";
inline constexpr std::string_view kItemAccDays = "ACCDays";
inline constexpr std::string_view kItemCalcCcDays = "Calc_CC_Days";
inline constexpr std::string_view kItemFlag = "Flag";

// Paediatric and neonatal critical care: the day's activity codes, its date,
// the discharge date, and the dominant activity code.
inline constexpr std::string_view kItemPccCcuf = "PCC_CCUF";
inline constexpr std::string_view kItemCcac = "CCAC";
inline constexpr std::string_view kItemCcDate = "CCDate";
inline constexpr std::string_view kItemDisdate = "DISDATE";
inline constexpr std::string_view kItemDomCc = "DomCC";

// Neonatal critical care.
inline constexpr std::string_view kItemNccCcuf = "NCC_CCUF";
inline constexpr std::string_view kItemAgeDays = "Age_days";
inline constexpr std::string_view kItemGestLen = "GestLen";
inline constexpr std::string_view kItemPerWt = "PerWt";
inline constexpr std::string_view kItemPerWtBand = "PerWtBand";

// The renal dataset: modality, site, access, the three blood-borne virus
// results and the array the mode builds of them.
inline constexpr std::string_view kItemRenalMod = "RenalMod";
inline constexpr std::string_view kItemRenalSite = "RenalSite";
inline constexpr std::string_view kItemRenalAccess = "RenalAccess";
inline constexpr std::string_view kItemHbv = "HBV";
inline constexpr std::string_view kItemHcv = "HCV";
inline constexpr std::string_view kItemHiv = "HIV";
inline constexpr std::string_view kItemRenalBbv = "RenalBBV";

}  // namespace hrg
