// Reading CSV records and the header of a CSV input: separators, column
// roles, what the user is told, and headers that cannot be used.
#include "csvheader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv.h"

namespace hrg::cli {
namespace {

// The record number counts rows and the line number counts lines of the text, so the two drift
// apart once a cell spans lines. Messages to the user depend on both being right.
TEST(CsvReader, NumbersRecordsAndLinesApartWhenAQuotedCellHoldsALineBreak) {
  std::istringstream input(
      "a;b\r\n"
      "\"x;1\";\"two\r\nlines\"\n"
      "\n"
      "\"say \"\"hi\"\"\";z\n"
      "\"open;end\n");
  CsvReader reader(input, ';');
  struct Expected {
    long record, line;
    std::vector<std::string> cells;
    bool error;
  };
  const std::vector<Expected> expected = {
      {1, 1, {"a", "b"}, false},          {2, 2, {"x;1", "two\nlines"}, false}, {3, 4, {""}, false},
      {4, 5, {"say \"hi\"", "z"}, false}, {5, 6, {"open;end"}, true},
  };
  // One record is used for all the calls, so cells or an error left over from an earlier row would
  // show up in the comparisons.
  CsvRecord record;
  for (const Expected& each : expected) {
    SCOPED_TRACE(each.record);
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.record, each.record);
    EXPECT_EQ(record.line, each.line);
    EXPECT_EQ(record.cells, each.cells);
    // Checks only whether there is an error, not its wording.
    EXPECT_EQ(!record.error.empty(), each.error);
  }
  // The unclosed quote took the rest of the input, so nothing follows the broken record.
  EXPECT_FALSE(reader.Next(record));
}

// Whether a cell is quoted depends on the separator in use: with a comma the cell holding a tab
// stays bare, with a tab it is the other way round. A quote inside a cell is doubled, and an empty
// last cell shows only as the separator before the line end.
TEST(CsvLine, QuotesCellsThatHoldItsSeparator) {
  EXPECT_EQ(CsvLine({"a,b", "c\td", "e\"f", ""}), "\"a,b\",c\td,\"e\"\"f\",\n");
  EXPECT_EQ(CsvLine({"a,b", "c\td"}, '\t'), "a,b\t\"c\td\"\n");
}

// The rules the header tests start from, returned by value so that a test can change its copy
// freely. The flag is true for the two fields that are arrays, which may appear numbered, as
// Diagnosis_1, or bare, as Procedure.
CsvHeaderRules Rules() {
  CsvHeaderRules rules;
  rules.mode = "APC";
  rules.fields = {{"Id", false},       {"Age", false},      {"SEX", false},
                  {"Diagnosis", true}, {"Procedure", true}, {"EpiDur", false}};
  return rules;
}

// "S(SpellId) I(Age) E(Diagnosis_2) L(Procedure) -(Ward)", the columns' roles.
std::string Roles(const CsvHeader& header) {
  std::string text;
  for (const CsvColumn& column : header.columns) {
    if (!text.empty()) text += ' ';
    switch (column.role) {
      case CsvColumn::Role::SpellId:
        text += "S";
        break;
      case CsvColumn::Role::Item:
        text += "I";
        break;
      case CsvColumn::Role::ArrayElement:
        text += "E";
        break;
      case CsvColumn::Role::ArrayList:
        text += "L";
        break;
      case CsvColumn::Role::Ignored:
        text += "-";
        break;
    }
    text += "(" + column.name;
    // Only an array element has a number to show. The name is the field's own without it, so a
    // column headed diagnosis_3 is written E(Diagnosis_3).
    if (column.role == CsvColumn::Role::ArrayElement) text += "_" + std::to_string(column.index);
    text += ")";
  }
  return text;
}

TEST(CsvHeader, FindsTheSeparatorAndWhatEachColumnHolds) {
  const struct {
    const char* name;
    const char* text;
    // 0 leaves the separator to be found from the header; any other value is taken as given. A
    // header of one column has nothing to find it by and gets a comma.
    char separator;
    // Names of columns to carry along. They match without regard to case, and such a column still
    // has the role Ignored but is left out of the warning about ignored columns.
    std::vector<std::string> keep;
    char expectedSeparator;
    const char* roles;
    // The whole list is compared, so an empty one states that the header must bring no warning.
    std::vector<std::string> warnings;
  } cases[] = {
      {"commas",
       "SpellId,Id,Age,Diagnosis_1,Diagnosis_12",
       0,
       {},
       ',',
       "S(SpellId) I(Id) I(Age) E(Diagnosis_1) E(Diagnosis_12)",
       {}},
      {"semicolons", "SpellId;Id;Age", 0, {}, ';', "S(SpellId) I(Id) I(Age)", {}},
      {"tabs", "Id\tAge\tSEX", 0, {}, '\t', "I(Id) I(Age) I(SEX)", {}},
      {"pipes, a bare array column",
       "Id|Age|Procedure",
       0,
       {},
       '|',
       "I(Id) I(Age) L(Procedure)",
       {}},
      {"a quoted name holding another separator",
       "\"Id;x\",Age,SEX",
       0,
       {},
       ',',
       "-(Id;x) I(Age) I(SEX)",
       {"ignored columns: Id;x"}},
      {"byte order mark and blanks around names",
       "\xEF\xBB\xBF SpellId , Id ,Age",
       0,
       {},
       ',',
       "S(SpellId) I(Id) I(Age)",
       {}},
      {"the separator given", "Id|Age", '|', {}, '|', "I(Id) I(Age)", {}},
      {"one column", "Age", 0, {}, ',', "I(Age)", {}},
      {"letter case",
       "spellid,AGE,diagnosis_3",
       0,
       {},
       ',',
       "S(SpellId) I(Age) E(Diagnosis_3)",
       {"columns matched without regard to case: spellid as SpellId, AGE as Age, diagnosis_3 as "
        "Diagnosis_3"}},
      {"near matches for every ignored column",
       "Id,Diag_1,EpiDuration,Procedure2",
       0,
       {},
       ',',
       "I(Id) -(Diag_1) -(EpiDuration) -(Procedure2)",
       {"ignored columns: Diag_1, EpiDuration, Procedure2; did you mean Diagnosis_1, EpiDur, "
        "Procedure_2?"}},
      {"near matches for some",
       "Id,Ward,Sexx",
       0,
       {},
       ',',
       "I(Id) -(Ward) -(Sexx)",
       {"ignored columns: Ward, Sexx; did you mean SEX for Sexx?"}},
      {"a kept column is not ignored", "Id,Ward,Age", 0, {"ward"}, ',', "I(Id) -(Ward) I(Age)", {}},
      {"an array column numbered as no array",
       "Id,Age_1",
       0,
       {},
       ',',
       "I(Id) -(Age_1)",
       {"ignored columns: Age_1"}},
  };
  // The rules are made anew for each row, so a separator or kept column from one row does not
  // carry over to the next.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    CsvHeaderRules rules = Rules();
    rules.separator = each.separator;
    rules.keepColumns = each.keep;
    const CsvHeader header = ReadCsvHeader(each.text, rules);
    EXPECT_EQ(header.separator, each.expectedSeparator);
    EXPECT_EQ(Roles(header), each.roles);
    EXPECT_EQ(header.warnings, each.warnings);
  }
}

// Two ways to keep columns: by name, where the order asked for counts, and all of them, where the
// header's order counts.
TEST(CsvHeader, KeepsColumnsInTheOrderAskedOrAllInTheirOrder) {
  CsvHeaderRules rules = Rules();
  rules.keepColumns = {"Note", "id", "Note"};
  CsvHeader header = ReadCsvHeader("Id,Ward,Note,Age", rules);
  // Note is column 2 and "id" finds column 0, which gives 2, 0 and not the header's order. The
  // second "Note" adds nothing, and the names kept are spelled as in the header, so "id" comes
  // back as "Id".
  EXPECT_EQ(header.kept, (std::vector<size_t>{2, 0}));
  EXPECT_EQ(header.keptNames, (std::vector<std::string>{"Note", "Id"}));
  EXPECT_EQ(header.warnings, (std::vector<std::string>{"ignored columns: Ward"}));

  // The names of the first part are cleared so that keepAll is tested alone.
  rules.keepColumns.clear();
  rules.keepAll = true;
  header = ReadCsvHeader("Id,Ward,Note", rules);
  EXPECT_EQ(header.kept, (std::vector<size_t>{0, 1, 2}));
  // With everything kept no column counts as ignored, although Ward and Note are no fields of the
  // mode.
  EXPECT_TRUE(header.warnings.empty());
}

// Each row must end in a std::runtime_error whose text tells the user what to change. Some rows
// need no special rules, others are faults only because of an option, such as a forced separator
// or the strict setting.
TEST(CsvHeader, RejectsHeadersThatCannotBeUsed) {
  const struct {
    const char* name;
    const char* text;
    // Changes the basic rules for this row; null leaves them as they are.
    void (*adjust)(CsvHeaderRules&);
    // Looked for as a part of the error text, so a row may give only the stretch that matters.
    const char* message;
  } cases[] = {
      {"an empty name", "Id,,Age", nullptr, "the CSV header has an empty column name"},
      {"a name twice", "Id,Ward,Ward", nullptr, "the CSV header names column \"Ward\" twice"},
      {"two names for one field", "Age,AGE", nullptr, "CSV column \"AGE\" gives Age a second time"},
      {"element 0", "Id,Diagnosis_0", nullptr,
       "CSV column \"Diagnosis_0\": array elements are numbered from 1, as in \"Diagnosis_1\""},
      {"an element number beyond the limit", "Id,Diagnosis_100001", nullptr,
       "CSV column \"Diagnosis_100001\": elements are numbered up to 100000"},
      {"an element number that would need gigabytes", "Id,Diagnosis_99999999999", nullptr,
       "CSV column \"Diagnosis_99999999999\": elements are numbered up to 100000"},
      {"one column that another separator splits", "SpellId;Id;Age",
       [](CsvHeaderRules& rules) { rules.separator = ','; },
       "the CSV header is one column, \"SpellId;Id;Age\", but its names are separated by ';': "
       "give --delimiter ';'"},
      {"tab-separated names read as a .tsv with commas", "Id,Age",
       [](CsvHeaderRules& rules) { rules.separator = '\t'; },
       "its names are separated by ',': give --delimiter ','"},
      {"no field at all", "Ward,Bed", nullptr,
       "no column of the CSV header is an input field of mode APC (the header: \"Ward,Bed\")"},
      {"the spell-id column given and missing", "Id,Age",
       [](CsvHeaderRules& rules) { rules.spellIdColumnGiven = true; },
       "--spell-id-column: the CSV header has no column \"SpellId\""},
      {"a kept column missing", "Id,Age",
       [](CsvHeaderRules& rules) { rules.keepColumns = {"Ward"}; },
       "--keep-columns: the CSV header has no column \"Ward\""},
      {"an unknown column when strict", "Id,Agee",
       [](CsvHeaderRules& rules) { rules.strict = true; },
       "ignored columns: Agee; did you mean Age? (--strict)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    CsvHeaderRules rules = Rules();
    if (each.adjust != nullptr) each.adjust(rules);
    try {
      ReadCsvHeader(each.text, rules);
      // Reached only when the header was accepted, which is a failure for every row here.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(each.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace hrg::cli
