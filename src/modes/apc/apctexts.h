#pragma once

#include <string_view>

#include "modes/outpatienttexts.h"

// Item names, codes and table names that only the admitted patient care mode
// and its components read and write; those it shares with the other modes come
// from modes/outpatienttexts.h and the headers that it includes.
namespace hrg::apc {

// Input items of an episode.
inline constexpr std::string_view kId = "Id";
inline constexpr std::string_view kClasspat = "CLASSPAT";
inline constexpr std::string_view kAdmisorc = "ADMISORC";
inline constexpr std::string_view kAdmimeth = "ADMIMETH";
inline constexpr std::string_view kDisdest = "DISDEST";
inline constexpr std::string_view kNeocare = "NEOCARE";
inline constexpr std::string_view kCriticalCareDays = "CRITICALCAREDAYS";

// Derived items.
inline constexpr std::string_view kPbc = "PBC";
inline constexpr std::string_view kSpellReportFlag = "SpellReportFlag";
inline constexpr std::string_view kSsc = "SSC";
inline constexpr std::string_view kSpellSsc = "SpellSSC";
inline constexpr std::string_view kBp = "BP";
inline constexpr std::string_view kPDiag = "PDiag";
inline constexpr std::string_view kSDiag = "SDiag";
inline constexpr std::string_view kEpiCount = "EpiCount";
inline constexpr std::string_view kEpiDurValue = "EpiDurValue";
inline constexpr std::string_view kEpiDurFlag = "EpiDurV";
inline constexpr std::string_view kEpiDurArray = "EpiDurArray";
inline constexpr std::string_view kReportingEpiDur = "ReportingEpiDur";
inline constexpr std::string_view kPssClasspat = "PSSCLASSPAT";
inline constexpr std::string_view kPssAge = "PSSAge";
inline constexpr std::string_view kSpellEpiDurValue = "SpellEpiDurValue";
inline constexpr std::string_view kSpellReportingEpiDur = "SpellReportingEpiDur";
inline constexpr std::string_view kTraumaHrg = "TraumaHRG";
inline constexpr std::string_view kBurnHrg = "BurnHRG";
inline constexpr std::string_view kExceptHrg = "ExceptHRG";
inline constexpr std::string_view kDiagHrg = kDiagHrgItem;
inline constexpr std::string_view kDomTraumaProcedure = "DomTraumaProcedure";
inline constexpr std::string_view kAgeType = "AgeType";
inline constexpr std::string_view kAdmiType = "AdmiType";
inline constexpr std::string_view kAdmiTypeNE = "AdmiTypeNE";

// Error fields that are not item names.
inline constexpr std::string_view kEpisodeField = "EPISODE";
inline constexpr std::string_view kSpellField = "SPELL";

// Free-text messages.
inline constexpr std::string_view kGlobalExceptionChapterU = "Global exception grouped to chaper U";
inline constexpr std::string_view kZeroEpisodeSpell = "Zero episode spell";
inline constexpr std::string_view kAgeMissing = "Age must be present in every episode";

// HRG codes, error codes and grouping method flags.
inline constexpr std::string_view kErrorUz15 = "UZ15";
inline constexpr std::string_view kFlagTrauma = "M";
inline constexpr std::string_view kFlagBurns = "B";
inline constexpr std::string_view kFlagException = "G";
inline constexpr std::string_view kFlagDiagnosis = "D";
inline constexpr std::string_view kPbcPrefix = "PBC";
inline constexpr std::string_view kPbcFallback = "PBC02U1";

// Separators and fixed values.
inline constexpr std::string_view kEpisodeSeparator = "|";
inline constexpr char kCombinedCodeMark = '+';
inline constexpr std::string_view kZero = "0";
inline constexpr std::string_view kOne = "1";

// Patient types.
inline constexpr std::string_view kChild = "Child";
inline constexpr std::string_view kAdult = "Adult";
inline constexpr std::string_view kElective = "ELE";
inline constexpr std::string_view kDayCase = "DAY";
inline constexpr std::string_view kRegular = "REG";
inline constexpr std::string_view kNonElective = "NON";
inline constexpr std::string_view kEmergency = "EMR";

// Trigger settings, kinds and values.
inline constexpr std::string_view kKindIcd = kDiagnosisKind;
inline constexpr std::string_view kKindTretspef = "TRETSPEF";
inline constexpr std::string_view kValueDefault = "0";
inline constexpr std::string_view kSettingUnpcc = "UNPCC";
inline constexpr std::string_view kSettingUspc1 = "USPC1";
inline constexpr std::string_view kSettingUspc3 = "USPC3";
inline constexpr std::string_view kKindSpc = "SPC";
inline constexpr std::string_view kValueSpc3 = "SPC3";
inline constexpr std::string_view kSettingBurns = "Core7";
inline constexpr std::string_view kSettingBurnsRefinement = "Core3";
inline constexpr std::string_view kKindHrg6 = "HRG6";
inline constexpr std::string_view kSettingTrauma = "Core4";
inline constexpr std::string_view kSettingException = "Core5";
inline constexpr std::string_view kSettingPbc = "PBC1";
inline constexpr std::string_view kSettingAbp = "ABP1";
inline constexpr std::string_view kKindHrg7 = "HRG7";

// Validation lists of an episode's codes.
inline constexpr std::string_view kValidationDiagnoses = "ICD";
inline constexpr std::string_view kValidationProcedures = "OPCS";

// Code lists.
inline constexpr std::string_view kListTraumaRanks = "MTPH";
inline constexpr std::string_view kListDiagHier = "DiagHier";
inline constexpr std::string_view kListPnco = "PNCO";

}  // namespace hrg::apc
