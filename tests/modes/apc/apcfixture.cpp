/*
 * Builds the inputs for the admitted patient care tests in memory and condenses their errors for
 * comparison. Reference data is filled from the bottom up: validation and code lists first, then
 * rules that name those lists, then triggers that name the rules. Episodes start from valid
 * defaults, take a test's changes and are moved into a spell, which the test class passes to the
 * processor. Nothing is shared between calls; results go to the caller's objects or are returned.
 */
#include "apcfixture.h"

#include "support/refdatabuilder.h"

namespace hrg::testing {
namespace {

// Adds both ends of the range as plain decimal text without leading zeros, so 0 to 130 gives 131
// entries from "0" to "130". Nothing is added when last is below first.
void AddRange(ValidationList& list, int first, int last) {
  for (int value = first; value <= last; ++value) list.insert(std::to_string(value));
}

// Same inclusive range for a code list, where each number becomes a code with value 1; a code
// already present is reset to 1.
void AddCodeRange(CodeList& list, int first, int last) {
  for (int value = first; value <= last; ++value) list[std::to_string(value)] = 1;
}

}  // namespace

// Lists, rules and triggers are tied together by name alone, so a rename has to be made
// everywhere. BurnDiag, for example, is a code list, the rule that reads it and the condition of a
// Core7 trigger.
void BuildApcReferenceData(ReferenceData& data) {
  RefDataBuilder build(data);
  // Codes meant to fail in grouping must still be listed as valid here. X999 is in OPCS so that it
  // reaches its trigger and yields Procedure:11; a code left out, such as Q999, is stopped by
  // validation with Procedure:3.
  build.validation("SEX", {"1", "2"})
      .validation("CLASSPAT", {"1", "2", "3", "4", "5"})
      .validation("ADMISORC", {"19", "51"})
      .validation("ADMIMETH", {"11", "12", "21"})
      .validation("DISDEST", {"19", "51"})
      .validation("DISMETH", {"1", "4"})
      .validation("MAINSPEF", {"300", "315", "316", "950", "951"})
      .validation("TRETSPEF", {"300", "315", "316", "950", "951"})
      .validation("NEOCARE", {"0", "8"})
      .validation("ICD", {"I219", "K590", "E119", "R69X", "R688", "P070", "M796", "S720", "T300",
                          "T309", "T312", "A419", "B200", "Z501", "Z867", "I10X", "R99X"})
      .validation("OPCS", {"W371", "K401", "K402", "H221", "W461", "W462", "X999", "X998", "X652",
                           "U501", "X401", "X997", "X996", "Y534", "Z942"});
  AddRange(data.validationLists["Age"], 0, 130);
  AddRange(data.validationLists["EpiDur"], 0, 1000);
  AddRange(data.validationLists["EPIORDER"], 1, 99);

  // Where codes are ranked, the higher number wins: W371 with 5 beats K401 with 4. K402 and W462
  // have no ProcHier rank.
  build.qualifiers({{"Y534", 1}}, {{"Z942", 2}})
      .codes("ProcHier", {{"W371", 5},
                          {"K401", 4},
                          {"H221", 2},
                          {"W461", 3},
                          {"X999", 1},
                          {"X998", 1},
                          {"X652", 6}})
      .codes("DiagHier", {{"I219", 5}, {"K590", 2}, {"E119", 3}, {"S720", 1}})
      .codes("PNCO", {{"Z501", 1}, {"Z867", 1}})
      .codes("MTPH", {{"W461", 5}, {"W462", 2}})
      .codes("BurnDiag", {{"T300", 1}})
      .codes("BurnUnspec", {{"T309", 1}})
      .codes("Tbsa", {{"T312", 1}})
      .codes("ExceptDiag", {{"A419", 1}})
      .codes("ExceptU", {{"B200", 1}})
      .codes("CombNext", {{"K402", 1}});
  // The number of days is looked up as a code, so the range is spelled out as entries. It starts
  // at 1, which keeps zero days from satisfying the SpcDays rule.
  AddCodeRange(data.codeLists["SpcDayList"], 1, 60);

  // The burn and exception rules look at the primary diagnosis, while Tbsa looks at positions 2 to
  // 20, so T312 refines a burn just as a secondary code.
  build.trueRule("TRUE")
      .rule("BurnDiag", RuleType::DataItemInList, "Diagnosis", 1, 1, 0, "BurnDiag")
      .rule("BurnUnspec", RuleType::DataItemInList, "Diagnosis", 1, 1, 0, "BurnUnspec")
      .rule("Tbsa", RuleType::DataItemInList, "Diagnosis", 2, 20, 0, "Tbsa")
      .rule("ExceptDiag", RuleType::DataItemInList, "Diagnosis", 1, 1, 0, "ExceptDiag")
      .rule("ExceptU", RuleType::DataItemInList, "Diagnosis", 1, 1, 0, "ExceptU")
      .rule("CombNext", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "CombNext")
      .rule("SpcDays", RuleType::DataItemInList, "SPCDAYS", 1, 1, 0, "SpcDayList");

  // R99X has UZ01Z but no error code, which lets tests separate a chapter U result from a recorded
  // error.
  const struct {
    const char* code;
    const char* hrg;
    const char* error;
  } diagnosisTriggers[] = {
      {"I219", "EB10A", ""},     {"K590", "FD04D", ""},     {"E119", "KB02K", ""},
      {"R69X", "UZ01Z", "UZ01"}, {"R688", "UZ01Z", "UZ02"}, {"P070", "UZ01Z", "UZ03"},
      {"M796", "UZ01Z", "UZ04"}, {"S720", "HE11A", ""},     {"T300", "JD07Z", ""},
      {"Z501", "SA01Z", ""},     {"R99X", "UZ01Z", ""}};
  for (const auto& t : diagnosisTriggers) {
    build.trigger("Core1", "ICD", t.code, "TRUE", t.hrg, "TRUE", t.error);
  }
  const struct {
    const char* code;
    const char* hrg;
    const char* error;
  } procedureTriggers[] = {{"W371", "HN12A", ""},     {"K401", "ED28A", ""},
                           {"H221", "FE20Z", ""},     {"W461", "HT12A", ""},
                           {"X999", "UZ01Z", "UZ05"}, {"X998", "UZ01Z", "UZ06"},
                           {"X652", "RD99Z", ""}};
  for (const auto& t : procedureTriggers) {
    build.trigger("Core1", "OPCS", t.code, "TRUE", t.hrg, "TRUE", t.error);
  }

  // Burns work in two stages. T300 satisfies BurnDiag and gives JB07Z together with JBI1; that
  // value is the key of the Core3 trigger, which turns the result into JB03Z if Tbsa holds too.
  // T300 alone stays at JB07Z.
  build.trigger("Core4", "ICD", "S720", "TRUE", "VA05Z", "TRUE")
      .trigger("Core4", "OPCS", "W461", "TRUE", "VA01Z", "TRUE")
      .trigger("Core7", "Default", "0", "BurnUnspec", "UZ01Z", "TRUE", "UZ15")
      .trigger("Core7", "Default", "0", "BurnDiag", "JB07Z", "TRUE", "JBI1")
      .trigger("Core3", "HRG6", "JBI1", "Tbsa", "JB03Z", "TRUE")
      .trigger("Core5", "Default", "0", "ExceptDiag", "WJ06A", "TRUE")
      .trigger("Core5", "Default", "0", "ExceptU", "UZ09Z", "TRUE")
      .trigger("PBC1", "ICD", "I219", "TRUE", "01A", "TRUE")
      .trigger("ABP1", "HRG7", "EB10A", "TRUE", "EB10A", "TRUE");

  build.trigger("URad", "OPCS", "X652", "TRUE", "RD01A", "TRUE")
      .trigger("Urehab", "OPCS", "U501", "TRUE", "VC04Z", "TRUE")
      .trigger("URenal", "OPCS", "X401", "TRUE", "LE01A", "TRUE")
      .trigger("Uassess", "OPCS", "X997", "TRUE", "UZ01Z", "TRUE", "UZ06")
      .trigger("URadiot1", "OPCS", "X996", "TRUE", "UZ01Z", "TRUE", "UZ05")
      .trigger("UChem2", "OPCS", "K401+K402", "TRUE", "SB02Z", "TRUE");
  // Init fails if one of these settings is missing, so each gets a placeholder trigger. ZZZ1 is
  // not in the OPCS list, so no valid procedure reaches it.
  for (const char* setting : {"UChem1", "UDrugs", "URadiot2"}) {
    build.trigger(setting, "OPCS", "ZZZ1", "TRUE", "XX01Z", "TRUE");
  }
  build.trigger("UNPCC", "TRETSPEF", "950", "TRUE", "SD01A", "TRUE")
      .trigger("UNPCC", "TRETSPEF", "951", "TRUE", "UZ01Z", "TRUE")
      .trigger("USPC1", "TRETSPEF", "315", "TRUE", "SD02A", "TRUE")
      .trigger("USPC1", "TRETSPEF", "316", "TRUE", "UZ99", "TRUE")
      .trigger("USPC3", "SPC", "SPC3", "SpcDays", "SD03A", "TRUE");
  // Joins K401 and a directly following K402 into the key that the UChem2 trigger above waits for.
  build.combination("K401", "CombNext", "K401+K402");
}

Episode MakeEpisode(std::string_view id, std::vector<std::string> diagnoses,
                    std::vector<std::string> procedures,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
  Episode episode;
  const std::pair<std::string_view, std::string_view> base[] = {
      {"Id", id},         {"Age", "40"},       {"SEX", "1"},        {"CLASSPAT", "1"},
      {"ADMISORC", "19"}, {"ADMIMETH", "11"},  {"DISDEST", "19"},   {"DISMETH", "1"},
      {"EpiDur", "3"},    {"MAINSPEF", "300"}, {"TRETSPEF", "300"}, {"PROCODET", "RXX"}};
  for (const auto& [name, value] : base) episode.item(name) = value;
  // Applied after the defaults so that a test's value replaces the default of the same name; if a
  // name is given twice, the last one stays.
  for (const auto& [name, value] : items) episode.item(name) = value;
  episode.arrayItem("Diagnosis") = std::move(diagnoses);
  episode.arrayItem("Procedure") = std::move(procedures);
  return episode;
}

// The spell should come in without episodes: the reserved room counts just the new ones.
void FillSpell(Spell& spell, std::vector<Episode> episodes) {
  spell.item("Id") = "S1";
  spell.episodes.reserve(episodes.size());
  for (Episode& episode : episodes) spell.episodes.push_back(std::move(episode));
}

// Leaves out the value and index of an error and keeps repeated ones; a record without errors
// gives an empty vector.
std::vector<std::string> ErrorKeys(const DataRecord& record) {
  std::vector<std::string> keys;
  for (const ErrorEntry& error : record.errors) {
    keys.push_back(error.field + ":" + std::to_string(error.messageId));
  }
  return keys;
}

}  // namespace hrg::testing
