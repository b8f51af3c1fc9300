// hrg group on input that is badly shaped: separators, headers, spells out
// of order, blanks, kept columns, JSON numbers, mode names, options that
// could swallow the input. The fixtures are in tests/cli/data/.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "clirun.h"

namespace hrg::testing {
namespace {

// Drives the command through RunCli and checks its exit code, stdout and stderr as a user meets
// them. Input is either a fixture or CSV text written into a TempDir. Lines splits the output,
// Holds looks for a message anywhere in a text, and rfind(start, 0) == 0 tests that a row begins
// with a text. Parse turns one line of JSON Lines output into a document whose members are then
// indexed. The record numbers, identifiers and HRG codes expected follow from the input's rows, so
// a change to a fixture needs the same change here.
std::string Fixture(const std::string& name) {
  return std::string(HRG_SOURCE_DIR) + "/tests/cli/data/" + name;
}

// A text that does not parse is not reported here: the document then holds no object, and a test
// that wants the offending line printed asserts IsObject() before it indexes members.
rapidjson::Document Parse(const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.c_str());
  return document;
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Takes the text by value, so the caller's stays as it was. Every occurrence is changed, inside
// quoted cells too, so it suits texts whose commas are all separators.
std::string Replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

TEST(GroupInput, EverySeparatorGivesTheSameResults) {
  const std::string commas =
      "SpellId,Id,Age,Invest_1,Treat_1\n"
      "a,1,40,01,22\n"
      "b,1,40,14,19\n";
  TempDir dir;
  WriteFile(dir.path() + "commas.csv", commas);
  const CliResult reference =
      RunCli({"group", dir.path() + "commas.csv", "--mode", "EM", "--format", "csv", "-q"});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  // Pins the reference to a real result, so that the cases below cannot agree with it merely by
  // failing in the same way.
  ASSERT_TRUE(Holds(reference.out, "2,,a,1,true,VB08Z,")) << reference.out;
  // The file's extension is part of each case: in.tsv must be read as tabs with no option at all,
  // while in.txt is given its format and its delimiter. That "\\t" is a backslash and a t, as
  // typed in a shell, not a tab character.
  const struct {
    const char* name;
    char separator;
    const char* file;
    std::vector<std::string> options;
  } cases[] = {
      {"semicolons, found from the header", ';', "in.csv", {}},
      {"pipes, found from the header", '|', "in.csv", {}},
      {"tabs in a .tsv file", '\t', "in.tsv", {}},
      {"tabs given", '\t', "in.txt", {"--input-format", "csv", "--delimiter", "\\t"}},
      {"semicolons given", ';', "in.csv", {"--delimiter", ";"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string input = dir.path() + each.file;
    WriteFile(input, Replaced(commas, ',', each.separator));
    std::vector<std::string> arguments{"group", input, "--mode", "EM", "--format", "csv"};
    arguments.insert(arguments.end(), each.options.begin(), each.options.end());
    const CliResult run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Equal byte for byte: the output keeps its commas whatever separated the input.
    EXPECT_EQ(run.out, reference.out);
    EXPECT_FALSE(Holds(run.err, "warning")) << run.err;
  }
  // A .tsv output file is tab-separated.
  const std::string tsv = dir.path() + "out.tsv";
  // No --format is given, so the extension of the -o file alone has to choose the tabs.
  ASSERT_EQ(RunCli({"group", dir.path() + "commas.csv", "--mode", "EM", "-o", tsv, "-q"}).exitCode,
            0);
  EXPECT_EQ(ReadFile(tsv), Replaced(reference.out, ',', '\t'));
}

TEST(GroupInput, AMessyCsvIsReadWithWarningsAndEveryRowIsFound) {
  // A padded header name, a name in the wrong case, a misspelt array
  // column, two columns to keep, a padded value, a code with a dot, a
  // quoted cell over two lines and a spell that comes back after another.
  const std::string input = Fixture("apc_messy.csv");
  // With two threads the rows must still come out in the order of the input, which the indexes
  // into rows below rely on.
  const CliResult run = RunCli({"group", input, "--mode", "apc", "--format", "csv",
                                "--keep-columns", "Ward,Note", "--threads", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A text that ends in \n must also end its line on stderr. The first one thus shows that Diag_2
  // is the last column named as ignored, and that the kept Ward and Note are not listed after it.
  for (const char* warning : {
           "hrg group: warning: ignored columns: Diag_2; did you mean Diagnosis_2?\n",
           "hrg group: warning: columns matched without regard to case: age as Age\n",
           "hrg group: warning: spells whose identifier comes back after other spells: 1, the "
           "first at record 4 (line 5); each return was grouped as a spell of its own",
           "CSV cells trimmed of the blanks around them: 1\n",
           "         1  Diagnosis 'I21.9': is invalid\n",
           "invalid codes that hold a dot: 1 (such as 'I21.9')",
       }) {
    EXPECT_TRUE(Holds(run.err, warning)) << warning << "\nin:\n" << run.err;
  }
  const std::vector<std::string> rows = Lines(run.out);
  // A header and three records would make four lines. This is an ASSERT because the indexes up to
  // 4 are read next.
  ASSERT_EQ(rows.size(), 5u) << run.out;  // the quoted cell's line break is one more line
  EXPECT_EQ(rows[0].rfind("Line,Row,Ward,Note,SpellId,Id,Success,HRG,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("2,,W1,plain,S1,1,false,UZ01Z,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind("3,,W2,\"two", 0), 0u) << rows[2];
  // Still record 3: its Note cell closes here and the spell's columns follow on the second line.
  EXPECT_EQ(rows[3].rfind("lines\",S2,1,true,HN12C,", 0), 0u) << rows[3];
  EXPECT_EQ(rows[4].rfind("4,5,W1,back,S1,2,true,ED28C,", 0), 0u) << rows[4];
  EXPECT_TRUE(Holds(rows[4], ",INPUT: spell S1 continues at record 4 (line 5) after other spells"))
      << rows[4];

  // The same flag in JSON Lines output, at the end of the spell's errors.
  const CliResult json = RunCli({"group", input, "--mode", "APC", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  // One object for each spell as grouped: S1, S2, and S1 again on its return.
  ASSERT_EQ(lines.size(), 3u);
  const rapidjson::Document back = Parse(lines[2]);
  ASSERT_TRUE(back.IsObject()) << lines[2];
  // The flag is a notice and not a failure: the returning spell keeps its Success and its HRG. It
  // has no other error, so the end of the list is index 0.
  EXPECT_TRUE(back["Success"].GetBool());
  EXPECT_STREQ(back["Errors"][0]["Field"].GetString(), "INPUT");
  EXPECT_STREQ(back["Errors"][0]["Message"].GetString(),
               "spell S1 continues at record 4 (line 5) after other spells");
  EXPECT_STREQ(back["HRG"].GetString(), "ED28C");

  // Unsorted, the two rows of S1 are one spell, before S2.
  const CliResult unsorted =
      RunCli({"group", input, "--mode", "APC", "--format", "csv", "--unsorted", "-q"});
  ASSERT_EQ(unsorted.exitCode, 0) << unsorted.err;
  const std::vector<std::string> collected = Lines(unsorted.out);
  ASSERT_EQ(collected.size(), 4u);
  // Spells come in the order of their first record, so record 4 moves ahead of record 3, and each
  // row keeps the record and line numbers it had in the input.
  EXPECT_EQ(collected[1].rfind("2,,S1,1,", 0), 0u) << collected[1];
  EXPECT_EQ(collected[2].rfind("4,5,S1,2,", 0), 0u) << collected[2];
  EXPECT_EQ(collected[3].rfind("3,,S2,1,", 0), 0u) << collected[3];
  // An EpiCount of 2 shows that both records reached the same spell; grouped apart, each would
  // count one episode.
  EXPECT_TRUE(Holds(collected[1], ",2,8,")) << "the spell's EpiCount and EpiDur";
  EXPECT_FALSE(Holds(unsorted.err, "come back")) << unsorted.err;

  // No spell-id column: every row is a spell of its own, named by its Id
  // (once refused as a column "" the header lacks).
  const CliResult ownSpells =
      RunCli({"group", input, "--mode", "APC", "--format", "csv", "--spell-id-column", "", "-q"});
  ASSERT_EQ(ownSpells.exitCode, 0) << ownSpells.err;
  const std::vector<std::string> each = Lines(ownSpells.out);
  ASSERT_EQ(each.size(), 4u) << ownSpells.out;
  EXPECT_EQ(each[1].rfind("2,,1,1,", 0), 0u) << each[1];
  // Records 2 and 3 both have Id 1 and stand next to each other, so equal neighbouring names must
  // not be joined into one spell.
  EXPECT_EQ(each[2].rfind("3,,1,1,", 0), 0u) << each[2];
  EXPECT_TRUE(Holds(each[2], ",M161,,1,4,")) << "a spell of one episode, not the first row's";
  EXPECT_EQ(each[3].rfind("4,5,2,2,", 0), 0u) << each[3];
  EXPECT_FALSE(Holds(each[3], "continues")) << each[3];
  // Without its role SpellId is a column like any other unknown one. The warning has to appear
  // although -q is given.
  EXPECT_TRUE(Holds(ownSpells.err, "ignored columns: SpellId")) << ownSpells.err;
}

TEST(GroupInput, BlanksAreKeptOnlyWhenAskedAndKeptColumnsNeverShadowTheOutput) {
  const std::string input = Fixture("apc_messy.csv");
  const CliResult untrimmed =
      RunCli({"group", input, "--mode", "APC", "--format", "csv", "--no-trim", "-q"});
  ASSERT_EQ(untrimmed.exitCode, 0) << untrimmed.err;
  // The blanks inside the quotes show that the cell reached the validation as it was written. at()
  // throws when there is no such row, which fails the test instead of reading past the end.
  EXPECT_TRUE(Holds(Lines(untrimmed.out).at(1), "Age ' 71 ': is invalid")) << untrimmed.out;

  const CliResult all = RunCli({"group", input, "--mode", "APC", "--format", "csv", "--keep-all"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // Input_ goes before the kept names that are also output columns, here SpellId, Id and EpiDur.
  // The others keep the input's spelling, such as the lower-case age.
  EXPECT_EQ(Lines(all.out).at(0).rfind(
                "Line,Row,Input_SpellId,Input_Id,PROCODET,age,SEX,CLASSPAT,ADMISORC,ADMIMETH,"
                "DISDEST,DISMETH,Input_EpiDur,MAINSPEF,TRETSPEF,Diagnosis_1,Diag_2,Procedure_1,"
                "Ward,Note,SpellId,Id,Success,",
                0),
            0u)
      << all.out;
  // Trimming is on in this run, yet the kept Age cell still has its blanks: it affects what is
  // grouped, not what is copied.
  EXPECT_EQ(Lines(all.out).at(1).rfind("2,,S1,1,RX1, 71 ,", 0), 0u) << "kept cells as they were";
  EXPECT_FALSE(Holds(all.err, "ignored columns")) << all.err;
}

TEST(GroupInput, JsonNumbersAndUnknownModesAreNamedInTheSummary) {
  // Line 1 gives "Age" as a number, line 2 an "Invest" element (and
  // "MaxErrors", which may be one); lines 3 and 4 name modes the plug-in
  // does not have.
  const std::string input = Fixture("numbers_and_modes.jsonl");
  const CliResult run = RunCli({"group", input, "--threads", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Inside a request a mode name must be exact, so "em" and "RENAL" are refused with a hint,
  // whereas --mode on the command line accepts both, as the last test shows.
  for (const char* line : {
           "Age: 1 value was a JSON number, read as blank; use --coerce-numbers\n",
           "Invest: 1 value was a JSON number, read as blank; use --coerce-numbers\n",
           "requests naming a mode the plug-in does not have (its modes: ACC, APC, EM, NAC, NCC, "
           "NRD, PCC):\n",
           "         1  \"RENAL\" (the mode is \"NRD\")\n",
           "         1  \"em\" (the mode is \"EM\")\n",
       }) {
    EXPECT_TRUE(Holds(run.err, line)) << line << "\nin:\n" << run.err;
  }
  EXPECT_FALSE(Holds(run.err, "MaxErrors")) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // A request that cannot be grouped still gets its line of output, so line n of the input is
  // lines[n - 1].
  ASSERT_EQ(lines.size(), 5u);
  // Age was a number and is read as blank, so the episode fails its validation; with
  // --coerce-numbers below the same line gives VB08Z.
  EXPECT_STREQ(Parse(lines[0])["Episodes"][0]["Errors"][0]["Message"].GetString(), "is blank");
  EXPECT_STREQ(Parse(lines[1])["Episodes"][0]["HRG"].GetString(), "VB04Z");  // no investigation
  for (const int line : {3, 4}) {
    SCOPED_TRACE(line);
    const rapidjson::Document unknown = Parse(lines[line - 1]);
    ASSERT_TRUE(unknown.IsObject()) << lines[line - 1];
    EXPECT_EQ(unknown["Line"].GetInt(), line);
    EXPECT_STREQ(unknown["Errors"][0]["Field"].GetString(), "PLUGIN");
    EXPECT_FALSE(unknown.HasMember("Id"));
  }
  // In CSV output the line and the spell's identifier are columns.
  const CliResult csv = RunCli({"group", input, "--format", "csv", "-q"});
  EXPECT_EQ(Lines(csv.out).at(3).rfind("3,,r1,1,false,", 0), 0u) << csv.out;

  const CliResult csvOnly = RunCli({"group", input, "--unsorted", "--delimiter", ";", "-q"});
  EXPECT_TRUE(Holds(csvOnly.err, "warning: --delimiter, --unsorted: for CSV input only"))
      << csvOnly.err;

  const CliResult coerced = RunCli({"group", input, "--coerce-numbers"});
  ASSERT_EQ(coerced.exitCode, 0) << coerced.err;
  EXPECT_TRUE(Holds(coerced.err,
                    "Age: 1 value was a JSON number, given to the plug-in as its "
                    "text (--coerce-numbers)\n"))
      << coerced.err;
  const std::vector<std::string> coercedLines = Lines(coerced.out);
  ASSERT_EQ(coercedLines.size(), 5u);
  EXPECT_STREQ(Parse(coercedLines[0])["Episodes"][0]["HRG"].GetString(), "VB08Z");
  EXPECT_STREQ(Parse(coercedLines[1])["Episodes"][0]["HRG"].GetString(), "VB01Z");
}

TEST(GroupInput, ModeNamesAndItemListsAreReadAsAUserWritesThem) {
  TempDir dir;
  WriteFile(dir.path() + "em.csv", "SpellId,Id,Age,Invest_1,Treat_1\na,1,40,01,22\n");
  const std::string nrd = std::string(HRG_SOURCE_DIR) + "/examples/nrd.jsonl";
  // The third case puts the path straight after an item list, where the option could take it for
  // one more item. The fourth gives the option twice, and both lists must add up instead of the
  // later one replacing the earlier.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* output;
  } cases[] = {
      {"a mode in lower case", {"group", dir.path() + "em.csv", "--mode", "em"}, "\"VB08Z\""},
      {"RENAL for NRD", {"group", nrd, "--mode", "RENAL"}, "\"Success\":true"},
      {"an item list before the input",
       {"group", "--extra-episode-items", "Procedure,ProcedureOld", dir.path() + "em.csv", "--mode",
        "EM", "--format", "csv"},
       "Line,Row,SpellId,Id,Success,HRG,HRG_Text,Procedure,ProcedureOld,Errors,"},
      {"two item lists",
       {"group", "--extra-spell-items", "Diagnosis", "--extra-spell-items", "Procedure",
        dir.path() + "em.csv", "--mode", "EM", "--format", "csv"},
       ",Spell_Diagnosis,Spell_Procedure,Spell_Errors\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Offers the command other text to read. Had an option swallowed the path, that text could be
    // taken as the input, and the check for no unusable input below would show it.
    const CliResult run = RunCli(each.arguments, "not read: the input is named");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Holds(run.out, each.output)) << run.out;
    EXPECT_TRUE(Holds(run.err, "unusable input 0")) << run.err;
  }
}

}  // namespace
}  // namespace hrg::testing
