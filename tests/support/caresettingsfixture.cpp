/*
 * Fills reference data with a small set of made-up tables, and turns reference data back into the
 * text of table files. BuildCareSettingsFixture passes one builder through four steps; the common
 * step comes first and adds the rules "Always" and "Never", which the later steps refer to by
 * name. WriteTableTexts goes the other way: rules, triggers and combinations hold pointers, so it
 * first records the name behind each address and then writes rows with those names. Maps are
 * walked in key order, so that the same data gives the same text.
 */
#include "support/caresettingsfixture.h"

#include <map>
#include <set>

#include "support/refdatabuilder.h"

namespace hrg::testing {
namespace {

// Adds what the three modes share. "Never" looks for SEX in a list that holds just "-", which is
// not among the values "1" and "2" that AddOutpatientTables accepts. The CCAC list serves both the
// paediatric and the neonatal tables, so a code being valid here does not mean that both
// hierarchies rank it: "09" is ranked for neonatal days only.
void AddCommonTables(RefDataBuilder& build) {
  build.qualifiers({{"Y041", 1}}, {{"Z942", 1}})
      .trueRule("Always")
      .codes("Nothing", {{"-", 1}})
      .rule("Never", RuleType::DataItemInList, "SEX", 1, 1, 0, "Nothing")
      .validation("DISMETH", {"1", "4", "9"})
      .validation("ICD", {"J189", "P071"})
      .validation("OPCS", {"A011", "B011", "D011", "H221", "Q011", "U011", "U051",
                           "U05+", "U211", "U212", "U501", "X401", "X621", "X622",
                           "X623", "X629", "X997", "X998", "X999", "Z942", "Y041"})
      .validation("CCAC", {"01", "03", "3", "05", "07", "09", "11", "13", "20", "21", "52", "53",
                           "57", "58", "99"});
}

// Paediatric days: "52" groups "XB05Z" with a pneumonia diagnosis and
// "XB06Z" otherwise; "13" is refined in the second stage; "21" has a
// three-character first HRG; "07" carries an error code.
void AddPaediatricTables(RefDataBuilder& build) {
  // Trigger arguments are setting, kind, value, rule, HRG, gate and, where there is one, the error
  // code. Both rows for "52" hold on a day with pneumonia, so the narrower one stands first. "57"
  // and "58" share the top rank 9, which gives a tie, and "20" has a rank but no trigger. The PCC2
  // rows are keyed by the first-stage HRG, without its final Z where it has one: "13" gives
  // "XB13Z", whose key "XB13" leads to "XB13A", while "XB2" is used as it is.
  build.validation("PCC_CCUF", {"01", "04"})
      .codes("PCCHier", {{"13", 5},
                         {"52", 8},
                         {"53", 7},
                         {"57", 9},
                         {"58", 9},
                         {"07", 3},
                         {"21", 3},
                         {"20", 0},
                         {"99", 1}})
      .codes("Pneumonia", {{"J189", 1}})
      .rule("HasPneumonia", RuleType::DataItemInList, "Diagnosis", 1, 99, 0, "Pneumonia")
      .trigger("PCC1", "CCAC", "52", "HasPneumonia", "XB05Z", "Always")
      .trigger("PCC1", "CCAC", "52", "Always", "XB06Z", "Always")
      .trigger("PCC1", "CCAC", "53", "Always", "XB06Z", "Always")
      .trigger("PCC1", "CCAC", "57", "Always", "XB57Z", "Always")
      .trigger("PCC1", "CCAC", "58", "Always", "XB58Z", "Always")
      .trigger("PCC1", "CCAC", "13", "Always", "XB13Z", "Always")
      .trigger("PCC1", "CCAC", "21", "Always", "XB2", "Always")
      .trigger("PCC1", "CCAC", "07", "Always", "XB07Z", "Always", "UZ77")
      .trigger("PCC1", "CCAC", "99", "Always", "XB99Z", "Always", "XZ01")
      .trigger("PCC2", "HRG6", "XB13", "Always", "XB13A", "Always")
      .trigger("PCC2", "HRG6", "XB2", "Always", "XB2R", "Always")
      .trigger("PCC2", "HRG6", "XB07", "Never", "XB07A", "Always");
}

// Neonatal days: "11" and "21" carry the two neonatal error codes, "05"
// another error code; "20" has rank 0, which counts in this mode.
void AddNeonatalTables(RefDataBuilder& build) {
  // Ties are deliberate data here too: "11" and "21" share rank 6, and "03" and "3" share rank 2.
  // Of that last pair only "03" has a trigger, so the two spellings are not interchangeable.
  // Unlike in the paediatric tables, "20" has a trigger as well as its rank 0.
  build.validation("NCC_CCUF", {"01", "13"})
      .validation("Age_days", {"0", "1", "2", "3", "7", "8", "10"})
      .validation("GestLen", {"0", "30", "33", "34", "35", "36", "40"})
      .validation("PerWtBand", {"0001_2000", "2001_9999"})
      .codes("NCCHier", {{"20", 0},
                         {"99", 1},
                         {"03", 2},
                         {"3", 2},
                         {"01", 3},
                         {"09", 4},
                         {"05", 5},
                         {"11", 6},
                         {"21", 6}})
      .trigger("NCC1", "CCAC", "20", "Always", "XA20Z", "Always")
      .trigger("NCC1", "CCAC", "99", "Always", "XA05Z", "Always")
      .trigger("NCC1", "CCAC", "03", "Always", "XA04Z", "Always")
      .trigger("NCC1", "CCAC", "01", "Always", "XA03Z", "Always")
      .trigger("NCC1", "CCAC", "09", "Always", "XA01Z", "Always")
      .trigger("NCC1", "CCAC", "05", "Always", "XA09Z", "Always", "UZ99")
      .trigger("NCC1", "CCAC", "11", "Always", "XA11Z", "Always", "UZ11")
      .trigger("NCC1", "CCAC", "21", "Always", "XA21Z", "Always", "UZ21");
}

// Outpatient attendances. Unbundling: "U011" (assessment), "U051" and
// "U05+" (radiology), "U211" (radiology; its assessment entry never holds),
// "U212" (first chemotherapy and radiology), "U501" (rehabilitation), "X401"
// (renal) and three renal codes that unbundle as "UZ01Z". Combination:
// "A011" followed by "B011" becomes "A01C". Dominant procedures: "H221"
// groups "FZ22A", "D011" groups "UZ01Z" with "UZ05", "Q011" outranks the
// rest and groups nothing. "X621" and "X629" group in the "X62" branch only
// (their rule does not count the dominant code); "X623" never groups.
void AddOutpatientTables(RefDataBuilder& build) {
  // "A01C" is ranked but absent from the OPCS validation list, because it comes from the
  // combination and not from a record. "A011" has no Core1 row of its own, so it reaches "FZ01A"
  // only when "B011" follows and turns it into "A01C". The "ZZZ" codes are not valid OPCS codes
  // either; each gives its setting its one entry. Without a procedure to go by, MAINSPEF "301"
  // satisfies the rule of the Core5 row and "300" matches the Core6 row.
  build.validation("Age", {"25", "70"})
      .validation("SEX", {"1", "2"})
      .validation("MAINSPEF", {"300", "301"})
      .validation("TRETSPEF", {"300", "315", "999"})
      .validation("FIRSTATT", {"1", "2", "3", "4", "5"})
      .codes("ProcHier", {{"A011", 5},
                          {"A01C", 5},
                          {"B011", 3},
                          {"D011", 4},
                          {"H221", 4},
                          {"Q011", 9},
                          {"X621", 2},
                          {"X629", 2},
                          {"X623", 1}})
      .codes("CombineWith", {{"B011", 1}})
      .codes("X62Codes", {{"X621", 1}, {"X629", 1}})
      .codes("GeneralSpecialty", {{"301", 1}})
      .rule("NextIsB011", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "CombineWith")
      .rule("HasX62", RuleType::DataItemInList, "Procedure", 1, 99, 0, "X62Codes")
      .rule("GeneralSpecialty", RuleType::DataItemInList, "MAINSPEF", 1, 1, 0, "GeneralSpecialty")
      .combination("A011", "NextIsB011", "A01C")
      .trigger("Uassess", "OPCS", "U011", "Always", "VC01Z", "Always")
      .trigger("Uassess", "OPCS", "U211", "Never", "VC21Z", "Always")
      .trigger("UChem1", "OPCS", "U212", "Always", "SB12Z", "Always")
      .trigger("UChem2", "OPCS", "ZZZ2", "Always", "SB99Z", "Always")
      .trigger("UDrugs", "OPCS", "ZZZ3", "Always", "XD99Z", "Always")
      .trigger("URad", "OPCS", "U051", "Always", "RD05Z", "Always")
      .trigger("URad", "OPCS", "U05+", "Always", "RD06Z", "Always")
      .trigger("URad", "OPCS", "U211", "Always", "RD21Z", "Always")
      .trigger("URad", "OPCS", "U212", "Always", "RD12Z", "Always")
      .trigger("URadiot1", "OPCS", "ZZZ5", "Always", "SC99Z", "Always")
      .trigger("URadiot2", "OPCS", "ZZZ6", "Always", "SC98Z", "Always")
      .trigger("Urehab", "OPCS", "U501", "Always", "VC40Z", "Always")
      .trigger("URenal", "OPCS", "X401", "Always", "LE01A", "Always")
      .trigger("URenal", "OPCS", "X999", "Always", "UZ01Z", "Always", "UZ05")
      .trigger("URenal", "OPCS", "X998", "Always", "UZ01Z", "Always", "UZ06")
      .trigger("URenal", "OPCS", "X997", "Always", "UZ01Z", "Always", "UZ77")
      .trigger("USPC2", "TRETSPEF", "315", "Always", "SD01A", "Always")
      .trigger("USPC2", "TRETSPEF", "999", "Always", "UZ99", "Always")
      .trigger("Core1", "OPCS", "A01C", "Always", "FZ01A", "Always")
      .trigger("Core1", "OPCS", "H221", "Always", "FZ22A", "Always")
      .trigger("Core1", "OPCS", "D011", "Always", "UZ01Z", "Always", "UZ05")
      .trigger("Core1", "OPCS", "X621", "HasX62", "WH01Z", "Always", "UZ33")
      .trigger("Core1", "OPCS", "X629", "HasX62", "WH09Z", "Always")
      .trigger("Core1", "OPCS", "X623", "Never", "WH03Z", "Always")
      .trigger("Core5", "Default", "0", "GeneralSpecialty", "WF99Z", "Always")
      .trigger("Core6", "MAINSPEF", "300", "Always", "WF00Z", "Always");
}

// Rows sorted, so that the texts do not depend on hash order.
std::string SortedRows(std::set<std::string> rows) {
  std::string text;
  for (const std::string& row : rows) text += row;
  return text;
}

// Gives a view of a hash map in key order. The values are pointers into `map`, not copies, so they
// hold only while it lives unchanged, and their addresses can be compared with pointers stored
// elsewhere in the data.
template <typename Map>
std::map<std::string, const typename Map::mapped_type*> Sorted(const Map& map) {
  std::map<std::string, const typename Map::mapped_type*> sorted;
  for (const auto& [key, value] : map) sorted.emplace(key, &value);
  return sorted;
}

}  // namespace

TableTexts WriteTableTexts(const ReferenceData& data) {
  TableTexts texts;
  std::map<const CodeList*, std::string> listNames;
  std::set<std::string> rows;
  for (const auto& [name, list] : data.codeLists) {
    // The address must be that of the list inside `data`, since rule definitions point there; a
    // copy would never be found again.
    listNames[&list] = name;
    for (const auto& [code, value] : list) {
      rows.insert(name + "," + code + "," + std::to_string(value) + "\n");
    }
  }
  texts.codeLists = SortedRows(std::move(rows));
  // A moved-from set has no specified content, so it is cleared before it is filled again.
  rows.clear();
  for (const auto& [name, list] : data.validationLists) {
    for (const std::string& code : list) rows.insert(name + "," + code + "\n");
  }
  texts.validationLists = SortedRows(std::move(rows));

  std::map<const Rule*, std::string> ruleNames;
  for (const auto& [name, rule] : Sorted(data.rules)) {
    // Filled for all rules before the triggers and combinations below look their rules up. A rule
    // that is not in `data.rules` would make at() throw.
    ruleNames[rule] = name;
    for (const RuleDefinition& d : rule->definitions) {
      const std::string list = d.list ? listNames.at(d.list) : "";
      // kRuleTypeNames is indexed by the enum value, so its order must follow RuleType.
      // Definitions keep their stored order within a rule, and one without a list ends in an empty
      // field.
      texts.rules += name + "," + std::string(kRuleTypeNames[static_cast<size_t>(d.type)]) + "," +
                     d.dataItem + "," + std::to_string(d.from) + "," + std::to_string(d.to) + "," +
                     std::to_string(d.threshold) + "," + list + "\n";
    }
  }
  for (const auto& [setting, kinds] : Sorted(data.triggers)) {
    for (const auto& [kind, values] : Sorted(*kinds)) {
      for (const auto& [value, groups] : Sorted(*values)) {
        // Groups and entries are written in stored order, not sorted, which keeps the pneumonia
        // row of "52" ahead of its general row. The "07" row becomes
        // "PCC1,CCAC,07,Always,XB07Z,,Always,UZ77": the field after the HRG is left empty, and the
        // gate comes from the group, so it is repeated for each of its entries.
        for (const TriggerGroup& group : *groups) {
          for (const TriggerEntry& entry : group.entries) {
            texts.triggers += setting + "," + kind + "," + value + "," + ruleNames.at(entry.rule) +
                              "," + entry.hrg + ",," + ruleNames.at(group.gate) + "," +
                              entry.hrgError + "\n";
          }
        }
      }
    }
  }
  for (const auto& [code, entries] : Sorted(data.combinations)) {
    for (const CombinationEntry& entry : *entries) {
      // The fixture's one combination becomes "A011,NextIsB011,A01C".
      texts.combinations +=
          code + "," + ruleNames.at(entry.rule) + "," + entry.replacementCode + "\n";
    }
  }
  // A fixed row that does not depend on `data`; other HRGs get no text.
  texts.codeTexts = "HRG6,,UZ01Z,Ungroupable\n";
  return texts;
}

void BuildCareSettingsFixture(ReferenceData& data) {
  RefDataBuilder build(data);
  AddCommonTables(build);
  AddPaediatricTables(build);
  AddNeonatalTables(build);
  AddOutpatientTables(build);
}

}  // namespace hrg::testing
