#pragma once

#include <string_view>

#include "modes/outpatienttexts.h"

// Codes and table names that only the admitted patient care mode and its
// components use; those it shares with the other modes come from
// modes/outpatienttexts.h and the headers that it includes, the item names
// from records/itemnames.h.
namespace hrg::apc {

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
