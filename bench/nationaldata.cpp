/*
 * Builds a synthetic set of reference tables as CSV text from one seed and writes them out
 * enciphered. NationalDataSet runs a Generator once: it makes the codes first, then lists of
 * codes, then rules that name those lists, then triggers and combinations that name those rules,
 * so Build's order of calls must hold. All steps draw from one random stream, so an added, dropped
 * or moved draw changes what comes after it. Codes and row counts go straight into the data set
 * through references. TemporaryDirectory supplies a path with the trailing slash that
 * WriteEnciphered needs, and deletes the directory when destroyed.
 */
#include "bench/nationaldata.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>

#include "refdata/loaders.h"
#include "refdata/rules.h"
#include "refdata/tablefilewriter.h"

namespace hrg::bench {

// Moves the state on by an odd constant, so it passes through all 2^64 values before one comes
// back, and returns a scrambled copy. The scrambling never feeds back into state_, and the same
// seed gives the same sequence.
uint64_t SeededRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

// The code counts must stay within what DistinctCodes can offer, a thousand per letter: 25 letters
// for diagnoses, 23 for main procedures, one each for approach and site codes. A larger count is
// cut to the pool without a message.
constexpr size_t kDiagnosisCount = 20000;
constexpr size_t kMainProcedureCount = 11000;
constexpr size_t kApproachCount = 300;
constexpr size_t kSiteCount = 700;
constexpr size_t kRuleCount = 20000;
constexpr size_t kCombinationCount = 5000;

constexpr std::string_view kTriggerHeader = "Setting,Kind,Value,Rule,HRG,Unused,GateRule,HRGError";
constexpr std::string_view kCombinationHeader = "Procedure,Rule,Replacement";
constexpr std::string_view kUngrouped = "UZ01Z";

// One CSV table built row by row; the fields never need quoting.
struct Csv {
  std::string text;
  size_t rows = 0;

  void Row(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
      if (!first) text.push_back(',');
      text.append(field);
      first = false;
    }
    text.push_back('\n');
    ++rows;
  }
};

// Pads with leading zeros but never cuts: 7 at width 3 gives 007, while 1234 stays 1234. The value
// must not be negative, as the zeros would go before its sign.
std::string Digits(int64_t value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

// `count` distinct codes of a letter from `letters` and three digits, sorted.
std::vector<std::string> DistinctCodes(SeededRandom& random, std::string_view letters,
                                       size_t count) {
  // Lists the whole pool, shuffles it and keeps the front part, so no code can repeat. `letters`
  // must not be empty, or all.size() - 1 would wrap.
  std::vector<std::string> all;
  all.reserve(letters.size() * 1000);
  for (char letter : letters) {
    for (int number = 0; number < 1000; ++number) all.push_back(letter + Digits(number, 3));
  }
  for (size_t i = all.size() - 1; i > 0; --i) std::swap(all[i], all[random.Below(i + 1)]);
  all.resize(std::min(count, all.size()));
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> NumberRange(int64_t low, int64_t high, int width = 1) {
  std::vector<std::string> values;
  for (int64_t v = low; v <= high; ++v) values.push_back(Digits(v, width));
  return values;
}

// A record item that rules of one family test.
struct ItemSpec {
  std::string name;
  bool array = false;
  // Not owned: points at a vector in the CodeUniverse or at allProcedures_, which must outlive the
  // family.
  const std::vector<std::string>* values = nullptr;
  int maxPosition = 1;  // positions of an array that rules look at
};

// The rules that one group of settings uses: they test the items that the
// modes of those settings fill.
struct Family {
  std::string prefix;
  std::vector<ItemSpec> items;
  bool allTypes = false;  // nested, qualifier-relative and DGVP types too
  std::vector<std::string> rules;
  // gates[0] is alwaysTrue, followed by every fiftieth rule. Those rules are left out of `rules`,
  // so an entry drawn from there never names a gate.
  std::vector<std::string> gates;
  std::string alwaysTrue;
};

// Writes every table of the data set.
class Generator {
 public:
  Generator(uint64_t seed, CodeUniverse& codes, DataSetSize& size)
      : random_(seed), codes_(codes), size_(size) {}

  std::map<std::string, std::string> Build();

 private:
  void MakeCodes();
  void MakeValidationLists();
  void MakeHierarchies();
  void MakeFamilies();
  void MakeRules(Family& family, size_t count);
  std::string MakeDefinition(Family& family, const std::string& ruleName);
  std::string MembershipList(const ItemSpec& item, bool complication);
  std::string NestedList();
  std::string QualifierList();
  std::string WeightedList(const ItemSpec& item, bool complication);
  std::string NewListName(std::string_view stem);
  void MakeTriggers();
  void AddTriggerValue(std::string_view setting, std::string_view kind, std::string_view value,
                       const Family& family, int groups, int maxEntries);
  std::string Hrg(std::string_view chapter);
  // A gate rule of the family other than its always-true rule.
  const std::string& NarrowGate(const Family& family) {
    // Index 0 is skipped because it holds the always-true rule. The family therefore needs a
    // second gate, which takes more than 50 rules in MakeRules; apc_ ends up with 300 gates.
    return family.gates[1 + random_.Below(family.gates.size() - 1)];
  }
  void MakeCombinations();
  void MakeCodeTexts();
  const std::vector<std::string>& Valid(std::string_view item) {
    return codes_.validValues.find(item)->second;
  }

  SeededRandom random_;
  CodeUniverse& codes_;
  DataSetSize& size_;
  Csv validation_;
  Csv lists_;
  Csv rules_;
  Csv triggers_;
  Csv combinations_;
  Csv codeTexts_;
  size_t listCount_ = 0;
  std::map<std::string, std::vector<std::string>> membershipLists_;
  std::vector<std::string> allProcedures_;  // main codes and qualifiers
  std::vector<std::string> hrgPrefixes_;
  std::vector<std::string> burnsHrgs_;
  std::vector<std::string> paediatricHrgs_;
  Family apc_;
  Family em_;
  Family acc_;
  Family renal_;
  Family criticalCare_;
};

void Generator::MakeCodes() {
  codes_.diagnoses = DistinctCodes(random_, "ABCDEFGHIJKLMNOPQRSTVWXYZ", kDiagnosisCount);
  codes_.procedures = DistinctCodes(random_, "ABCDEFGHJKLMNOPQRSTUVWX", kMainProcedureCount);
  codes_.approachCodes = DistinctCodes(random_, "Y", kApproachCount);
  codes_.siteCodes = DistinctCodes(random_, "Z", kSiteCount);
  allProcedures_ = codes_.procedures;
  allProcedures_.insert(allProcedures_.end(), codes_.approachCodes.begin(),
                        codes_.approachCodes.end());
  allProcedures_.insert(allProcedures_.end(), codes_.siteCodes.begin(), codes_.siteCodes.end());
  // Outpatient attendances look for "X62" codes: make sure there are some.
  for (std::string_view code : {"X622", "X623", "X621", "X629"}) {
    if (!std::binary_search(codes_.procedures.begin(), codes_.procedures.end(), code)) {
      codes_.procedures.emplace_back(code);
      allProcedures_.emplace_back(code);
    }
  }

  auto& valid = codes_.validValues;
  valid["ICD"] = codes_.diagnoses;
  // allProcedures_ must be complete by now, the X62 codes included: this is a copy, and later
  // additions would not reach the validation table.
  valid["OPCS"] = allProcedures_;
  valid["Age"] = NumberRange(0, 120);
  valid["SEX"] = {"0", "1", "2", "9"};
  valid["ADMISORC"] = {"19", "29", "39", "49", "51", "52", "53",
                       "54", "65", "66", "79", "85", "87", "88"};
  valid["ADMIMETH"] = {"11", "12", "13", "21", "22", "23", "24", "25", "28",
                       "2A", "2B", "2C", "2D", "31", "32", "81", "82", "83"};
  valid["DISDEST"] = {"19", "29", "30", "37", "38", "48", "49", "50", "51", "52",
                      "53", "54", "65", "66", "79", "84", "85", "87", "88"};
  valid["DISMETH"] = {"1", "2", "3", "4", "5", "8", "9"};
  std::vector<std::string> specialties;
  for (int code = 100; code < 1000; code += 5) specialties.push_back(std::to_string(code));
  valid["MAINSPEF"] = specialties;
  valid["TRETSPEF"] = specialties;
  valid["NEOCARE"] = {"0", "1", "2", "3", "8", "9"};
  valid["EpiDur"] = NumberRange(0, 2000);
  valid["CLASSPAT"] = {"1", "2", "3", "4", "5", "8"};
  valid["EPIORDER"] = NumberRange(1, 99);
  valid["FIRSTATT"] = {"1", "2", "3", "4", "5"};
  valid["Invest"] = NumberRange(1, 24, 2);
  valid["Treat"] = NumberRange(1, 99, 2);
  valid["AEPatGroup"] = {"10", "20", "30", "40", "50", "60", "70", "80", "99"};
  valid["ACC_CCUF"] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "90"};
  valid["ACCDays"] = NumberRange(0, 999);
  valid["RenalMod"] = NumberRange(1, 20, 2);
  valid["RenalSite"] = NumberRange(1, 10, 2);
  valid["RenalAccess"] = NumberRange(1, 9);
  valid["RenalBBV"] = {"POS", "NEG", "UNK"};
  valid["PCC_CCUF"] = NumberRange(1, 15, 2);
  valid["CCAC"] = NumberRange(1, 99, 2);
  valid["Age_days"] = NumberRange(0, 365);
  valid["NCC_CCUF"] = NumberRange(1, 20, 2);
  valid["PerWtBand"] = {"0001_2000", "2001_9999"};
  valid["GestLen"] = NumberRange(0, 45);
}

void Generator::MakeValidationLists() {
  for (const auto& [list, values] : codes_.validValues) {
    for (const std::string& value : values) validation_.Row({list, value});
  }
}

// A rank for every code of every hierarchy the modes read.
void Generator::MakeHierarchies() {
  for (const std::string& code : allProcedures_) {
    lists_.Row({"ProcHier", code, std::to_string(random_.Between(0, 999))});
  }
  for (const std::string& code : codes_.diagnoses) {
    lists_.Row({"DiagHier", code, std::to_string(random_.Between(0, 999))});
  }
  // Only a sample gets a row here: every fifth main procedure and, below, every fortieth
  // diagnosis, which makes 500 out of 20000.
  for (size_t i = 0; i < codes_.procedures.size(); i += 5) {
    lists_.Row({"MTPH", codes_.procedures[i], std::to_string(random_.Between(1, 99))});
  }
  for (size_t i = 0; i < codes_.diagnoses.size(); i += 40) {
    lists_.Row({"PNCO", codes_.diagnoses[i], "1"});
  }
  for (const std::string& code : codes_.approachCodes) lists_.Row({"Approach", code, "2"});
  for (const std::string& code : codes_.siteCodes) lists_.Row({"Site", code, "3"});
  for (const std::string& code : Valid("CCAC")) {
    lists_.Row({"PCCHier", code, std::to_string(random_.Between(1, 99))});
    lists_.Row({"NCCHier", code, std::to_string(random_.Between(0, 99))});
  }
}

std::string Generator::NewListName(std::string_view stem) {
  // One counter serves all kinds of list, so names stay unique whatever the stem; a first list for
  // Age would be LAge00001. Past 99999 the number just grows longer.
  return "L" + std::string(stem) + Digits(static_cast<int64_t>(++listCount_), 5);
}

std::string Generator::MembershipList(const ItemSpec& item, bool complication) {
  const std::string stem = complication ? item.name + "_CC" : item.name;
  // Real rule files share many lists between rules.
  std::vector<std::string>& made = membershipLists_[stem];
  // Reuse starts once a stem has 21 lists. Until then the && skips the Chance draw, so moving this
  // limit changes the random stream for everything after it.
  if (made.size() > 20 && random_.Chance(40)) return random_.Pick(made);
  std::string name = NewListName(stem);
  made.push_back(name);
  // Small value sets get short lists: for the four SEX values the upper bound is 4 / 2 + 1 = 3.
  // Values are drawn with replacement, so a list can repeat a row and hold fewer distinct values
  // than count.
  const size_t count = item.values->size() < 40 ? random_.Between(1, item.values->size() / 2 + 1)
                                                : random_.Between(3, 60);
  for (size_t i = 0; i < count; ++i) lists_.Row({name, random_.Pick(*item.values), "1"});
  return name;
}

// Main codes at level 1, approach codes at level 2, site codes at level 3.
std::string Generator::NestedList() {
  std::string name = NewListName("Nest");
  // The bound n is drawn once, in the initialiser; a draw in the loop condition would be repeated
  // on each pass.
  for (int i = 0, n = random_.Between(5, 30); i < n; ++i) {
    lists_.Row({name, random_.Pick(codes_.procedures), "1"});
  }
  for (int i = 0, n = random_.Between(3, 15); i < n; ++i) {
    lists_.Row({name, random_.Pick(codes_.approachCodes), "2"});
    lists_.Row({name, random_.Pick(codes_.siteCodes), "3"});
  }
  return name;
}

std::string Generator::QualifierList() {
  std::string name = NewListName("Qual");
  for (int i = 0, n = random_.Between(5, 40); i < n; ++i) {
    const auto& pool = random_.Chance(30) ? codes_.approachCodes : codes_.siteCodes;
    lists_.Row({name, random_.Pick(pool), "1"});
  }
  return name;
}

std::string Generator::WeightedList(const ItemSpec& item, bool complication) {
  std::string name = NewListName(complication ? item.name + "_CCW" : item.name + "W");
  for (int i = 0, n = random_.Between(10, 80); i < n; ++i) {
    // The third column is a weight here, not a level. It can be negative, and a code drawn twice
    // may appear with two weights. These names are not kept in membershipLists_, so each sum
    // definition gets a list of its own.
    lists_.Row({name, random_.Pick(*item.values), std::to_string(random_.Between(-1, 4))});
  }
  return name;
}

// Draws a type and an item, fits the list, range and threshold to the type, and writes one row to
// rules_. The item and its range are drawn even for types that replace them below.
std::string Generator::MakeDefinition(Family& family, const std::string& ruleName) {
  const auto& types = kRuleTypeNames;
  // Weights per type: plain membership dominates, as in real reference data.
  static constexpr std::array<int, 10> kAllWeights = {34, 8, 1, 1, 3, 8, 6, 8, 16, 15};
  // The zeros are a safeguard as well as a frequency: types 1, 2, 3, 7 and 9 work on Procedure,
  // and type 2 dereferences `procedure`. Only a family that lists a Procedure item may set
  // allTypes.
  static constexpr std::array<int, 10> kSimpleWeights = {60, 0, 0, 0, 5, 15, 10, 0, 10, 0};
  const auto& weights = family.allTypes ? kAllWeights : kSimpleWeights;
  // Both weight rows add up to 100, so the walk below ends inside the table; a weight raised must
  // be taken from another. With kAllWeights a pick of 45 falls to 11, 3, 2 and 1 and stops at type
  // 4, since 1 is below 3.
  int pick = static_cast<int>(random_.Below(100));
  size_t type = 0;
  while (pick >= weights[type]) pick -= weights[type++];

  std::string typeName(types[type]);
  if (random_.Chance(5)) {
    for (char& c : typeName) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  const ItemSpec* procedure = nullptr;
  std::vector<const ItemSpec*> arrays;
  for (const ItemSpec& item : family.items) {
    if (item.name == "Procedure") procedure = &item;
    if (item.array) arrays.push_back(&item);
  }
  const ItemSpec& item = random_.Pick(family.items);
  std::string dataItem = item.name;
  std::string list = "Default";
  int from = 1;
  int to = item.array ? static_cast<int>(random_.Between(1, item.maxPosition)) : 1;
  int threshold = 0;
  const bool complication = dataItem == "Diagnosis" && random_.Chance(20);
  switch (type) {
    case 0:  // DataItemInList
    case 8:  // AllDataItemInList
      if (type == 8 && procedure) {
        dataItem = procedure->name;
        to = procedure->maxPosition;
        list = MembershipList(*procedure, false);
      } else {
        list = MembershipList(item, complication);
        if (item.array && random_.Chance(50)) to = item.maxPosition;
      }
      break;
    case 1:  // NestedDataItemInList
    case 3:  // NestedDGVPInList
      dataItem = "Procedure";
      to = 24;
      threshold = static_cast<int>(random_.Between(2, 3));
      list = NestedList();
      break;
    case 2:  // DGVPInList
      dataItem = "Procedure";
      to = 24;
      list = MembershipList(*procedure, false);
      break;
    case 4:  // True
      dataItem.clear();
      break;
    case 5:    // SumListValues
    case 6: {  // SumDistinctValues
      // Sums run over an array whenever the family has one, whatever item was drawn above, and
      // cover all the positions its rules look at.
      const ItemSpec& summed = arrays.empty() ? item : *random_.Pick(arrays);
      dataItem = summed.name;
      to = summed.maxPosition;
      threshold = static_cast<int>(random_.Between(1, 6));
      list = WeightedList(summed, summed.name == "Diagnosis" && random_.Chance(30));
      break;
    }
    case 7:  // RelDataItemInList
    case 9:  // NextDataItemInList
      dataItem = "Procedure";
      to = 24;
      list = QualifierList();
      break;
  }
  // Keep "EpiDur" a string test: a "to" of 4 would turn it into the duration array.
  if (dataItem == "EpiDur") to = 1;
  rules_.Row({ruleName, typeName, dataItem, std::to_string(from), std::to_string(to),
              std::to_string(threshold), list});
  return typeName;
}

void Generator::MakeRules(Family& family, size_t count) {
  // `count` includes this rule, hence the loop from 1 below. It has to be the first gate, because
  // NarrowGate skips index 0.
  family.alwaysTrue = family.prefix + "_TRUE";
  rules_.Row({family.alwaysTrue, "True", "", "1", "1", "0", "Default"});
  family.gates.push_back(family.alwaysTrue);
  std::vector<std::string> late;  // definitions written after every other rule
  for (size_t i = 1; i < count; ++i) {
    std::string name = family.prefix + "_R" + Digits(static_cast<int64_t>(i), 5);
    const int definitions = random_.Chance(60) ? 1 : random_.Chance(70) ? 2 : 3;
    for (int d = 0; d < definitions; ++d) {
      if (d == 2) {
        // The third definition waits until the end, so the rows of such a rule do not stand next
        // to each other in the table.
        late.push_back(name);
        continue;
      }
      MakeDefinition(family, name);
    }
    if (i % 50 == 0) {
      family.gates.push_back(name);
    } else {
      family.rules.push_back(name);
    }
  }
  for (const std::string& name : late) MakeDefinition(family, name);
  size_.rules += count;
}

void Generator::MakeFamilies() {
  const auto& valid = codes_.validValues;
  // Returns a pointer into validValues, so MakeCodes must have run and the name must be one of its
  // keys.
  auto values = [&](std::string_view name) { return &valid.find(name)->second; };
  apc_.prefix = "APC";
  apc_.allTypes = true;
  // The second Diagnosis entry has a single position, so membership rules drawn from it test the
  // first diagnosis only. Procedure appears twice, which doubles its share of the draws.
  apc_.items = {
      {"Diagnosis", true, &codes_.diagnoses, 20}, {"Diagnosis", true, &codes_.diagnoses, 1},
      {"Procedure", true, &allProcedures_, 24},   {"Procedure", true, &allProcedures_, 24},
      {"Age", false, values("Age"), 1},           {"SEX", false, values("SEX"), 1},
      {"ADMIMETH", false, values("ADMIMETH"), 1}, {"CLASSPAT", false, values("CLASSPAT"), 1},
      {"MAINSPEF", false, values("MAINSPEF"), 1}, {"TRETSPEF", false, values("TRETSPEF"), 1},
      {"EpiDur", false, values("EpiDur"), 1}};
  em_.prefix = "EM";
  em_.items = {{"Age", false, values("Age"), 1},
               {"AEPatGroup", false, values("AEPatGroup"), 1},
               {"Invest", true, values("Invest"), 8},
               {"Treat", true, values("Treat"), 8}};
  acc_.prefix = "ACC";
  acc_.items = {{"ACCDays", true, values("ACCDays"), 10},
                {"ACC_CCUF", false, values("ACC_CCUF"), 1}};
  renal_.prefix = "NRD";
  renal_.items = {{"Age", false, values("Age"), 1},
                  {"RenalSite", false, values("RenalSite"), 1},
                  {"RenalAccess", false, values("RenalAccess"), 1},
                  {"RenalBBV", true, values("RenalBBV"), 3}};
  criticalCare_.prefix = "CC";
  criticalCare_.items = {
      {"CCAC", true, values("CCAC"), 10},         {"Procedure", true, &allProcedures_, 10},
      {"Diagnosis", true, &codes_.diagnoses, 10}, {"Age_days", false, values("Age_days"), 1},
      {"GestLen", false, values("GestLen"), 1},   {"PerWtBand", false, values("PerWtBand"), 1}};
  // The 5000 held back is the sum of the four counts below, 1500 + 1000 + 500 + 2000, so that the
  // total is kRuleCount. Change one and the other must follow.
  MakeRules(apc_, kRuleCount - 5000);
  MakeRules(em_, 1500);
  MakeRules(acc_, 1000);
  MakeRules(renal_, 500);
  MakeRules(criticalCare_, 2000);
}

std::string Generator::Hrg(std::string_view chapter) {
  std::string hrg(chapter);
  hrg += Digits(random_.Between(1, 99), 2);
  hrg.push_back(static_cast<char>('A' + random_.Below(6)));
  return hrg;
}

// One trigger value: `groups` gated groups of entries; the last group is
// guarded by the family's always-true rule and ends with it, so that most
// values yield an HRG after the earlier entries have been tried.
void Generator::AddTriggerValue(std::string_view setting, std::string_view kind,
                                std::string_view value, const Family& family, int groups,
                                int maxEntries) {
  // Hashing the value picks its chapter without a random draw, so the grouped HRGs of one value
  // share it. For EM and 10 the steps are 2, then 2 * 31 + 49 = 111, then 111 * 31 + 48 = 3489;
  // modulo 240 prefixes that is 129, which is MK. Only the setting's length enters, so Core1 and
  // Core4 agree on a value. hrgPrefixes_ must already be filled.
  size_t spread = setting.size();
  for (char c : value) spread = spread * 31 + static_cast<unsigned char>(c);
  const std::string& chapter = hrgPrefixes_[spread % hrgPrefixes_.size()];
  for (int g = 0; g < groups; ++g) {
    const bool last = g + 1 == groups;
    const std::string& gate = last ? family.alwaysTrue : random_.Pick(family.gates);
    const int entries = static_cast<int>(random_.Between(1, maxEntries));
    for (int e = 0; e < entries; ++e) {
      // With one group of one entry, as for PBC1, the only row is the fallback, so that value
      // depends on no drawn rule.
      const bool fallback = last && e + 1 == entries;
      const std::string& rule = fallback ? family.alwaysTrue : random_.Pick(family.rules);
      std::string hrg = Hrg(chapter);
      std::string error;
      // A small share of rows carries the ungrouped code and an error instead. The fallback row
      // can be hit too, so a value may end without a real group.
      if (random_.Chance(1)) {
        hrg = std::string(kUngrouped);
        error = random_.Chance(50) ? "UZ05" : "UZ06";
      }
      triggers_.Row({setting, kind, value, rule, hrg, "", gate, error});
    }
  }
}

void Generator::MakeTriggers() {
  for (char a = 'A'; a <= 'Y'; ++a) {
    for (char b : std::string_view("ABCDEFGHJK")) {
      // 24 letters with ten seconds each give 240 prefixes, none starting with the U of the
      // ungrouped codes. The braces matter: std::string(a, b) would repeat b a times.
      if (a != 'U') hrgPrefixes_.push_back(std::string{a, b});
    }
  }
  // Admitted care and outpatients.
  for (const std::string& code : codes_.diagnoses) {
    AddTriggerValue("Core1", "ICD", code, apc_, static_cast<int>(random_.Between(1, 2)), 3);
    AddTriggerValue("PBC1", "ICD", code, apc_, 1, 1);
  }
  for (const std::string& code : codes_.procedures) {
    AddTriggerValue("Core1", "OPCS", code, apc_, static_cast<int>(random_.Between(1, 3)), 3);
  }
  for (size_t i = 0; i < codes_.diagnoses.size(); i += 7) {
    AddTriggerValue("Core4", "ICD", codes_.diagnoses[i], apc_, 1, 2);
  }
  for (size_t i = 0; i < codes_.procedures.size(); i += 5) {
    AddTriggerValue("Core4", "OPCS", codes_.procedures[i], apc_, 1, 2);
  }
  const std::array<std::string_view, 9> unbundling = {
      "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"};
  // Each category holds about one procedure code in a hundred.
  for (size_t u = 0; u < unbundling.size(); ++u) {
    // The nine starts, 0 to 88 in steps of 11, all differ modulo the stride of 107, so no position
    // serves two categories. As 107 is odd, positions alternate between even and odd: URad takes
    // 44, 151, 258 and so on, switching its kind each time.
    for (size_t i = u * 11; i < codes_.procedures.size(); i += 107) {
      // Radiology rows may name their kind "Combination"; they load under "OPCS".
      const bool combination = unbundling[u] == "URad" && i % 2 == 0;
      AddTriggerValue(unbundling[u], combination ? "Combination" : "OPCS", codes_.procedures[i],
                      apc_, 1, 2);
    }
  }
  for (const std::string& specialty : Valid("TRETSPEF")) {
    AddTriggerValue("UNPCC", "TRETSPEF", specialty, apc_, 1, 1);
    AddTriggerValue("USPC1", "TRETSPEF", specialty, apc_, 1, 1);
    AddTriggerValue("USPC2", "TRETSPEF", specialty, apc_, 1, 1);
    AddTriggerValue("Core6", "MAINSPEF", specialty, apc_, 1, 1);
  }
  AddTriggerValue("USPC3", "SPC", "SPC3", apc_, 1, 3);
  // Burns and global exceptions: one long list each, in gated groups, so
  // that a record outside a group's case mix costs one gate evaluation.
  for (int group = 0; group < 5; ++group) {
    // All five rows of the group share this gate. An always-true gate would open the group to
    // every record, hence NarrowGate and not a plain pick.
    const std::string& gate = NarrowGate(apc_);
    for (int i = 0; i < 5; ++i) {
      const std::string hrg = Hrg("JB");
      burnsHrgs_.push_back(hrg);
      triggers_.Row({"Core7", "Default", "0", random_.Pick(apc_.rules), hrg, "", gate, ""});
    }
  }
  // These values are full five-character HRGs, while the loop below uses four characters, such as
  // AA10. An HRG drawn twice above gets two sets of rows here.
  for (const std::string& hrg : burnsHrgs_) AddTriggerValue("Core3", "HRG6", hrg, apc_, 1, 3);
  for (const std::string& prefix : hrgPrefixes_) {
    for (int i = 10; i < 30; ++i) {
      AddTriggerValue("Core3", "HRG6", prefix + std::to_string(i), apc_, 1, 2);
    }
  }
  for (int group = 0; group < 10; ++group) {
    const std::string& gate = NarrowGate(apc_);
    for (int i = 0; i < 6; ++i) {
      triggers_.Row({"Core5", "Default", "0", random_.Pick(apc_.rules), Hrg("WH"), "", gate, ""});
    }
  }
  for (int i = 0; i < 400; ++i) {
    AddTriggerValue("ABP1", "HRG7", Hrg("AB"), apc_, 1, 1);
  }

  // Emergency medicine: every investigation-treatment pair, and patient groups.
  for (const std::string& invest : Valid("Invest")) {
    for (const std::string& treat : Valid("Treat")) {
      AddTriggerValue("EM", "Combination", "I " + invest + "+T " + treat, em_, 1, 3);
    }
  }
  for (const std::string& group : Valid("AEPatGroup")) {
    AddTriggerValue("EM", "AEPatGroup", group, em_, 2, 3);
  }
  // Critical care and renal.
  for (const std::string& unit : Valid("ACC_CCUF")) {
    AddTriggerValue("ACC1", "ACC_CCUF", unit, acc_, 3, 5);
  }
  for (const std::string& modality : Valid("RenalMod")) {
    AddTriggerValue("Renal", "RenalMod", modality, renal_, 2, 4);
  }
  for (const std::string& activity : Valid("CCAC")) {
    for (int e = 0; e < 3; ++e) {
      const std::string hrg = "XB" + Digits(random_.Between(1, 9), 2) + "Z";
      paediatricHrgs_.push_back(hrg);
      triggers_.Row({"PCC1", "CCAC", activity, random_.Pick(criticalCare_.rules), hrg, "",
                     criticalCare_.alwaysTrue, ""});
    }
    // The always-true row has to follow the three drawn ones, or it would match before they are
    // tried.
    triggers_.Row({"PCC1", "CCAC", activity, criticalCare_.alwaysTrue, "XB07Z", "",
                   criticalCare_.alwaysTrue, ""});
    AddTriggerValue("NCC1", "CCAC", activity, criticalCare_, 2, 3);
  }
  // Covers XB01 to XB09, the HRGs that the PCC1 rows can yield, without their final letter.
  for (int i = 1; i <= 9; ++i) {
    AddTriggerValue("PCC2", "HRG6", "XB" + Digits(i, 2), criticalCare_, 1, 3);
  }
  size_.triggerRows = triggers_.rows;
}

void Generator::MakeCombinations() {
  combinations_.text.append(kCombinationHeader).push_back('\n');
  for (size_t i = 0; i < kCombinationCount; ++i) {
    // The stride of 7 goes round the code list about three times. With 11000 codes, i = 1572 gives
    // 11004 and lands on index 4.
    const std::string& code = codes_.procedures[(i * 7) % codes_.procedures.size()];
    combinations_.Row({code, random_.Pick(apc_.rules), random_.Pick(codes_.procedures)});
  }
  size_.combinationRows = combinations_.rows;
}

void Generator::MakeCodeTexts() {
  for (int i = 1; i <= 99; ++i) {
    const std::string code = "UZ" + Digits(i, 2) + "Z";
    codeTexts_.Row({"HRG6", "x", code, "Ungrouped record " + std::to_string(i)});
  }
  for (const std::string& prefix : hrgPrefixes_) {
    // Texts exist only for numbers 1 to 12 with the letter A, while Hrg goes up to 99 and F, so
    // many HRGs in the triggers have no text.
    for (int i = 1; i <= 12; ++i) {
      codeTexts_.Row({"HRG6", "x", prefix + Digits(i, 2) + "A", "Group " + prefix});
    }
  }
  size_.codeTextRows = codeTexts_.rows;
}

std::map<std::string, std::string> Generator::Build() {
  MakeCodes();
  MakeValidationLists();
  MakeHierarchies();
  MakeFamilies();
  triggers_.text.append(kTriggerHeader).push_back('\n');
  MakeTriggers();
  MakeCombinations();
  MakeCodeTexts();
  size_.diagnosisCodes = codes_.diagnoses.size();
  size_.procedureCodes = allProcedures_.size();
  size_.validationRows = validation_.rows;
  size_.codeListRows = lists_.rows;
  size_.ruleDefinitionRows = rules_.rows;
  std::map<std::string, std::string> tables;
  // The texts are moved out, not copied, so Build can run only once per Generator.
  tables[kValidationListsFile] = std::move(validation_.text);
  tables[kCodeListsFile] = std::move(lists_.text);
  tables[kRulesFile] = std::move(rules_.text);
  tables[kTriggersFile] = std::move(triggers_.text);
  tables[kCombinationsFile] = std::move(combinations_.text);
  tables[kCodeTextsFile] = std::move(codeTexts_.text);
  return tables;
}

}  // namespace

NationalDataSet::NationalDataSet(uint64_t seed) {
  Generator generator(seed, codes_, size_);
  tables_ = generator.Build();
}

std::string NationalDataSet::WriteEnciphered(const std::string& directory,
                                             std::string_view key) const {
  // The file name is appended as is, so the directory must end in a separator. The first failure
  // returns its message and leaves the files written before it in place; an empty result means
  // success.
  for (const auto& [name, text] : tables_) {
    std::ofstream out(directory + name, std::ios::binary | std::ios::trunc);
    const std::string enciphered = EncipherTable(text, key);
    out.write(enciphered.data(), static_cast<std::streamsize>(enciphered.size()));
    if (!out) return "cannot write " + directory + name;
  }
  return {};
}

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
  // them. Afterwards pattern holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "hrg-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern + "/";
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code, remove_all reports a failed delete there and does not throw; an exception
  // leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace hrg::bench
