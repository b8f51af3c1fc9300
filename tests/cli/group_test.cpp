// hrg group, check and schema as a user runs them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "csv.h"

namespace hrg::testing {
namespace {

// Drives the command line through RunCli and judges each run by its exit code, its output text and
// its error text. Requests are built as JSON text by EmRequest or written as CSV files into a
// TempDir, and the output is split by Lines and read back with Parse or SpellIds. Tests that need
// damaged or altered reference tables hand an edit function to PackEditedSample, then pass the
// path it returns to --refdata or to check. The tests share no variables, so none depends on
// another having run first.
rapidjson::Document Parse(const std::string& json) {
  rapidjson::Document document;
  // A failed parse leaves the fresh document null instead of throwing, so callers test IsObject()
  // before they look up a member.
  document.Parse(json.c_str());
  return document;
}

// The arguments are spliced into the JSON unescaped, so they must hold no quotes, backslashes or
// control characters. The text up to the comma after "EM" is exactly 14 characters long, and the
// test of line numbers across blocks cuts it off by that count.
std::string EmRequest(const std::string& id, const std::string& invest, const std::string& treat) {
  return R"({"Group":"EM","Spell":{"Id":")" + id +
         R"(","Episodes":[{"Id":"1","Age":"40","Invest":[")" + invest + R"("],"Treat":[")" + treat +
         R"("]}]}})";
}

// The spell "Id" of every output line, in order.
std::vector<std::string> SpellIds(const std::string& jsonLines) {
  std::vector<std::string> ids;
  for (const std::string& line : Lines(jsonLines)) {
    const rapidjson::Document response = Parse(line);
    // An output line that is no object, or has no "Id", yields an empty string instead of being
    // skipped, so the positions in the result still match the output lines.
    ids.push_back(response.IsObject() && response.HasMember("Id") ? response["Id"].GetString()
                                                                  : "");
  }
  return ids;
}

// The same three cases go in as JSON Lines on standard input and as a CSV file, and both runs
// write CSV so that their rows can be compared as text. Only the CSV input needs --mode, since
// each JSON request names its own group.
TEST(GroupCommand, JsonLinesAndCsvGiveTheSameResults) {
  const std::string jsonLines = EmRequest("a", "01", "22") + "\n" + EmRequest("b", "14", "19") +
                                "\n" + EmRequest("c", "05", "99") + "\n";
  const std::string csv =
      "SpellId,Id,Age,Invest_1,Treat_1\n"
      "a,1,40,01,22\n"
      "b,1,40,14,19\n"
      "c,1,40,05,99\n";
  TempDir dir;
  WriteFile(dir.path() + "in.csv", csv);
  const CliResult fromJson = RunCli({"group", "-", "--format", "csv", "-q"}, jsonLines);
  const CliResult fromCsv =
      RunCli({"group", dir.path() + "in.csv", "--mode", "EM", "--format", "csv", "-q"});
  ASSERT_EQ(fromJson.exitCode, 0) << fromJson.err;
  ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err;
  const std::vector<std::string> jsonRows = Lines(fromJson.out), csvRows = Lines(fromCsv.out);
  // Four rows are the header and one row for each of the three cases.
  ASSERT_EQ(jsonRows.size(), 4u);
  ASSERT_EQ(csvRows.size(), 4u);
  EXPECT_EQ(jsonRows[0],
            "Line,Row,SpellId,Id,Success,HRG,HRG_Text,Errors,Spell_Success,Spell_Errors");
  const std::vector<std::string> expectedHrgs = {"VB08Z", "VB01Z", "VB07Z"};
  for (size_t i = 0; i < expectedHrgs.size(); ++i) {
    SCOPED_TRACE(i);
    // Line numbers differ (the CSV has a header); everything after them agrees.
    EXPECT_EQ(jsonRows[i + 1].substr(jsonRows[i + 1].find(',')),
              csvRows[i + 1].substr(csvRows[i + 1].find(',')));
    // The commas on both sides make the code match a whole cell, not a part of some longer text.
    EXPECT_NE(csvRows[i + 1].find("," + expectedHrgs[i] + ","), std::string::npos)
        << csvRows[i + 1];
  }
  // Without --format the output is JSON Lines even when the input is CSV, which is why SpellIds
  // can read it.
  const CliResult csvToJson = RunCli({"group", dir.path() + "in.csv", "--mode", "EM", "-q"});
  EXPECT_EQ(SpellIds(csvToJson.out), (std::vector<std::string>{"a", "b", "c"}));
}

// Two rows share one spell id and must become one request with two episodes, while the third row
// forms a spell of its own. The rows end in CRLF and some cells are empty, so both are covered on
// the way.
TEST(GroupCommand, CsvRowsOfOneSpellFormOneRequestWithNumberedArrays) {
  TempDir dir;
  WriteFile(
      dir.path() + "spells.csv",
      "SpellId,Id,PROCODET,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,EpiDur,MAINSPEF,"
      "TRETSPEF,Diagnosis_1,Diagnosis_2,Procedure_1,Procedure_2\r\n"
      "\"S,\"\"1\"\"\",1,RX1,71,1,1,19,21,19,1,2,320,320,I219,E119,K634,\r\n"
      "\"S,\"\"1\"\"\",2,RX1,71,1,1,19,21,29,1,6,170,170,I259,E119,K401,\r\n"
      "S2,1,RX1,58,2,1,19,11,19,1,4,110,110,M161,,W371,Z941\r\n");
  // Diagnosis and Procedure are asked for as extra spell items because the check of the procedure
  // array below reads them from the spell level of the response.
  const CliResult run = RunCli({"group", dir.path() + "spells.csv", "--mode", "APC", "-q",
                                "--extra-spell-items", "Diagnosis,Procedure"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const rapidjson::Document cardiac = Parse(lines[0]);
  ASSERT_TRUE(cardiac.IsObject());
  EXPECT_STREQ(cardiac["Id"].GetString(), "S,\"1\"");  // a quoted cell with a comma and quotes
  EXPECT_EQ(cardiac["Episodes"].Size(), 2u);
  EXPECT_STREQ(cardiac["EpiCount"].GetString(), "2");
  EXPECT_STREQ(cardiac["HRG"].GetString(), "ED28C");  // E119 scores once over the spell
  // The empty Procedure_2 cells of both rows add no element. One code from each episode and the
  // separator between the episodes make three.
  ASSERT_EQ(cardiac["Procedure"].Size(), 3u);         // K634, "|", K401
  const rapidjson::Document hip = Parse(lines[1]);
  EXPECT_STREQ(hip["HRG"].GetString(), "HN11Z");  // W371 followed by the bilateral site code
}

// Compares a run on one thread with a run on eight, so that any effect of scheduling on order or
// content shows up as a difference in the text.
TEST(GroupCommand, OutputKeepsTheInputOrderOnManyThreads) {
  // Many more blocks of input than eight workers keep in flight, so that
  // every chunk is used again and again.
  const char* invest[] = {"01", "12", "03", "05", "14", "24"};
  const char* treat[] = {"01", "22", "12", "19", "99"};
  std::string input;
  std::vector<std::string> ids;
  for (int i = 0; i < 60000; ++i) {
    ids.push_back("case-" + std::to_string(i));
    // The lists have 6 and 5 entries, which share no factor, so the pairs repeat only after 30
    // cases. Neighbouring requests therefore differ, and a swapped result is more likely to show.
    input += EmRequest(ids.back(), invest[i % 6], treat[i % 5]) + "\n";
  }
  const CliResult single = RunCli({"group", "--threads", "1", "-q"}, input);
  const CliResult many = RunCli({"group", "--threads", "8", "-q"}, input);
  ASSERT_EQ(single.exitCode, 0) << single.err;
  ASSERT_EQ(many.exitCode, 0) << many.err;
  // Comparing with the input ids as well catches an order that is wrong in the same way in both
  // runs, which the comparison of the two outputs alone would miss.
  EXPECT_EQ(SpellIds(many.out), ids);
  EXPECT_EQ(many.out, single.out);
}

TEST(GroupCommand, JsonLinesKeepTheirNumbersAcrossBlocksAndEveryLineGetsItsRequest) {
  // Far more than one block of input: a byte order mark on the first line,
  // and past the first block a request whose "Group" is not at the top (the
  // plug-in rejects it as it stands; --mode gives it one), one naming none,
  // and a line that is no JSON.
  std::string input = "\xEF\xBB\xBF";
  std::vector<std::string> ids;
  for (int i = 1; i <= 1500; ++i) {
    std::string request = EmRequest("s" + std::to_string(i), "01", "22");
    // The 14 characters replaced are the opening brace and the "Group" member with its comma. The
    // request stays valid JSON, but its only "Group" now sits one level down, inside "Other".
    if (i == 1300) request.replace(0, 14, R"({"Other":{"Group":"EM"},)");
    if (i == 1400) request.replace(0, 14, "{");
    // Only the opening brace is put back, so this request names no group at all.
    if (i == 1450) request = "{\"Group\": \"EM\", not json";
    // The broken line still gets an entry, an empty one, because it must produce an output line in
    // its place.
    ids.push_back(i == 1450 ? "" : "s" + std::to_string(i));
    input += request + "\n";
  }
  // Guards the test's own premise. The 1500 requests come to about 155,000 bytes, above the
  // 131,072 required here; with shorter requests the special lines could fall into the first block
  // and the test would prove less.
  ASSERT_GT(input.size(), 2u * 64 * 1024);
  // No -q here, since the counts of the summary on the error stream are checked below.
  const CliResult run = RunCli({"group", "--mode", "EM", "--threads", "3"}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(SpellIds(run.out), ids);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), ids.size());
  for (const size_t line : {1u, 1300u, 1400u}) {
    EXPECT_TRUE(Parse(lines[line - 1])["Success"].GetBool()) << lines[line - 1];
  }
  const rapidjson::Document bad = Parse(lines[1449]);
  EXPECT_EQ(bad["Line"].GetInt(), 1450);
  // rfind with position 0 can match only at the start, so a result of 0 means that the message
  // begins with this text. The same idiom is used in the tests below.
  EXPECT_EQ(
      std::string(bad["Errors"][0]["Message"].GetString()).rfind("line 1450: not valid JSON", 0),
      0u);
  EXPECT_NE(run.err.find("unusable input 1"), std::string::npos) << run.err;
  // Without the mode the two requests that name none at the top are unusable.
  const CliResult noMode = RunCli({"group", "--threads", "3"}, input);
  EXPECT_NE(noMode.err.find("unusable input 3"), std::string::npos) << noMode.err;
}

// A spell's rows must not be split between two chunks, or it would be grouped as two spells. Spell
// lengths that vary from one to three rows let chunk limits fall at different points within the
// pattern.
TEST(GroupCommand, CsvSpellsStayWholeAndInOrderAcrossChunksOnManyThreads) {
  // Spells of one to three rows, many more than one chunk of cases holds.
  const std::string row = ",RX1,71,1,1,19,21,19,1,2,320,320,I219,E119,K634\n";
  std::string csv =
      "SpellId,Id,PROCODET,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,EpiDur,MAINSPEF,"
      "TRETSPEF,Diagnosis_1,Diagnosis_2,Procedure_1\n";
  std::vector<std::string> expectedSpells;
  for (int spell = 0; spell < 700; ++spell) {
    // Spells 0, 1 and 2 get one, two and three episodes, and then the pattern repeats. Over 700
    // spells that makes 1399 rows. The spell id is recorded once per episode because CSV output
    // has one row per episode.
    for (int episode = 1; episode <= 1 + spell % 3; ++episode) {
      expectedSpells.push_back("S" + std::to_string(spell));
      csv += expectedSpells.back() + "," + std::to_string(episode) + row;
    }
  }
  TempDir dir;
  WriteFile(dir.path() + "spells.csv", csv);
  const CliResult single = RunCli({"group", dir.path() + "spells.csv", "--mode", "APC", "--format",
                                   "csv", "--threads", "1", "-q"});
  const CliResult many = RunCli({"group", dir.path() + "spells.csv", "--mode", "APC", "--format",
                                 "csv", "--threads", "8", "-q"});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_EQ(many.out, single.out);
  const std::vector<std::string> rows = Lines(many.out);
  ASSERT_EQ(rows.size(), expectedSpells.size() + 1);
  for (size_t i = 0; i < expectedSpells.size(); ++i) {
    const std::string start = std::to_string(i + 2) + ",," + expectedSpells[i] + ",";
    ASSERT_EQ(rows[i + 1].rfind(start, 0), 0u) << "row " << i + 1 << ": " << rows[i + 1];
  }
}

// Unusable lines must cost only themselves. The run still exits with 0, and each of them gets an
// error record in its place, between the results of the good requests.
TEST(GroupCommand, BadInputInTheMiddleIsReportedWithItsLineAndTheBatchGoesOn) {
  // A cut line, a blank line (skipped) and a request the plug-in cannot read.
  const std::string input = EmRequest("first", "01", "22") + "\n" +
                            "{\"Group\": \"EM\", \"Spell\":\n" + "\n" + "{\"Group\": 5}\n" +
                            EmRequest("last", "14", "19") + "\n";
  const CliResult run = RunCli({"group", "--threads", "2"}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(SpellIds(run.out), (std::vector<std::string>{"first", "", "", "last"}));
  for (const auto& [index, line] : {std::pair{1, 2}, {2, 4}}) {
    SCOPED_TRACE(line);
    const rapidjson::Document bad = Parse(lines[index]);
    ASSERT_TRUE(bad.IsObject());
    EXPECT_EQ(bad["Line"].GetInt(), line);
    EXPECT_FALSE(bad["Success"].GetBool());
    EXPECT_STREQ(bad["Errors"][0]["Field"].GetString(), "INPUT");
    EXPECT_EQ(std::string(bad["Errors"][0]["Message"].GetString())
                  .rfind("line " + std::to_string(line) + ":", 0),
              0u);
  }
  EXPECT_NE(run.err.find("unusable input 2"), std::string::npos) << run.err;

  TempDir dir;
  WriteFile(dir.path() + "rows.csv",
            "SpellId,Id,Age,Invest_1,Treat_1\n"
            "a,1,40,01,22\n"
            "b,1,40,01\n"
            "c,1,40,14,19\n");
  const CliResult csv =
      RunCli({"group", dir.path() + "rows.csv", "--mode", "EM", "--format", "csv", "-q"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const std::vector<std::string> rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].rfind("3,,b,,false,", 0), 0u) << rows[2];
  EXPECT_NE(rows[2].find("INPUT: line 3: the row has 4 cells, the header 5"), std::string::npos)
      << rows[2];
  // The row after the short one is still grouped.
  EXPECT_NE(rows[3].find(",VB01Z,"), std::string::npos) << rows[3];
}

// Code.csv with the text of VB08Z taken away and that of VB01Z replaced by
// a later row, quoted since it holds a comma.
std::string EditedHrgTexts(const std::string& text) {
  std::string edited;
  for (const std::string& line : Lines(text)) {
    // The commas restrict the match to a whole cell that is neither first nor last in its row, so
    // a text that merely mentions the code is kept.
    if (line.find(",VB08Z,") == std::string::npos) edited += line + "\n";
  }
  // The earlier VB01Z row stays in the table, so the test also settles which of two rows for one
  // code counts: the last one.
  return edited + "HRG6,V,VB01Z,\"Investigation, then treatment\"\n";
}

TEST(GroupCommand, CsvOutputGivesEveryHrgItsTextFromCodeCsv) {
  TempDir dir;
  const std::string tables = PackEditedSample(dir, "Code.csv", EditedHrgTexts);
  // The five inputs are a code without a text, a code with a replaced text, a case that gets an
  // ungroupable code, a line that is no JSON, and a spell without episodes. Each must still give
  // one full row.
  const std::string input = EmRequest("no text", "01", "22") + "\n" +
                            EmRequest("replaced text", "14", "19") + "\n" +
                            EmRequest("ungrouped", "ZZ", "99") + "\n" + "not JSON\n" +
                            R"({"Group":"EM","Spell":{"Id":"no episodes","Episodes":[]}})" + "\n";
  const CliResult run = RunCli({"group", "--refdata", tables, "--format", "csv", "-q"}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream output(run.out);
  // The output is read with a real CSV reader because the replaced text contains a comma, and
  // splitting at commas would shift the cells after it.
  cli::CsvReader reader(output);
  std::vector<std::vector<std::string>> rows;
  for (cli::CsvRecord record; reader.Next(record);) rows.push_back(record.cells);
  ASSERT_EQ(rows.size(), 6u) << run.out;
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"Line", "Row", "SpellId", "Id", "Success", "HRG", "HRG_Text",
                                      "Errors", "Spell_Success", "Spell_Errors"}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"VB08Z", ""},
      {"VB01Z", "Investigation, then treatment"},
      {"UZ01Z", "Data invalid for grouping"},
      {"", ""},  // the unusable line
      {"", ""},  // no episodes
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Cells 5 and 6 are read below, so a short row must end the test first. Equal length also
    // shows that rows without a result are filled up to the header's width.
    ASSERT_EQ(rows[i + 1].size(), rows[0].size());
    EXPECT_EQ(rows[i + 1][5], expected[i].first);
    EXPECT_EQ(rows[i + 1][6], expected[i].second);
  }
  // The first HRG of the spell's fields has its text too, one asked for
  // where the mode has none of its own.
  WriteFile(dir.path() + "em.csv", "SpellId,Id,Age,Invest_1,Treat_1\na,1,40,01,22\n");
  // This run uses the default tables, not the edited ones, as only the header is compared:
  // Spell_HRG_Text must follow directly after Spell_HRG.
  const CliResult extra = RunCli({"group", dir.path() + "em.csv", "--mode", "EM", "--format", "csv",
                                  "-q", "--extra-spell-items", "HRG"});
  EXPECT_EQ(Lines(extra.out).front(),
            "Line,Row,SpellId,Id,Success,HRG,HRG_Text,Errors,Spell_Success,Spell_HRG,"
            "Spell_HRG_Text,Spell_Errors");
  // Only the CSV output has the texts: JSON Lines output is the responses.
  const CliResult jsonLines = RunCli({"group", "--refdata", tables, "-q"}, input);
  EXPECT_EQ(jsonLines.out.find("Investigation"), std::string::npos) << jsonLines.out;
}

TEST(GroupCommand, SummaryCountsEveryChunkAndRanksHrgsByCountThenByCode) {
  // VB08Z comes first and as often as VB01Z, UZ01Z half as often. 6000
  // cases make a dozen chunks for five workers, which count each in its own
  // tallies, merged at the end in pairs (five summaries: one waits a round).
  std::string input;
  for (int round = 0; round < 1200; ++round) {
    // Each round adds two VB08Z, one UZ01Z and two VB01Z. After 1200 rounds that is 2400, 1200 and
    // 2400, or 6000 cases in all.
    for (const auto& [invest, treat] : std::vector<std::pair<std::string, std::string>>{
             {"01", "22"}, {"05", "10"}, {"01", "22"}, {"14", "19"}, {"14", "19"}}) {
      input += EmRequest("s", invest, treat) + "\n";
    }
  }
  const CliResult run = RunCli({"group", "--threads", "5"}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The 1200 UZ01Z cases count as not successful, which leaves 4800, yet they are not unusable
  // input, because their requests could be read.
  EXPECT_NE(run.err.find("cases: 6000 (successful 4800, unusable input 0)"), std::string::npos)
      << run.err;
  // VB01Z is listed before VB08Z although VB08Z appears first in the input: the counts are equal,
  // so the code decides.
  EXPECT_NE(run.err.find("most frequent episode HRGs:\n"
                         "      2400  VB01Z\n"
                         "      2400  VB08Z\n"
                         "      1200  UZ01Z\n"),
            std::string::npos)
      << run.err;
}

TEST(GroupCommand, ResponseLargerThanTheFirstBufferIsWrittenWhole) {
  const std::string longId(300000, 'x');
  const CliResult run = RunCli({"group", "-q"}, EmRequest(longId, "01", "22") + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // at(0) throws if there is no output line, where an index would read past the end. A truncated
  // response would not parse, and the next check then reports it.
  const rapidjson::Document response = Parse(Lines(run.out).at(0));
  ASSERT_TRUE(response.IsObject()) << "the response was cut";
  EXPECT_EQ(std::string(response["Id"].GetString()), longId);
  EXPECT_STREQ(response["Episodes"][0]["HRG"].GetString(), "VB08Z");
}

// The text returned does not matter, since the test deletes the packed file. The function is there
// because PackEditedSample takes an edit.
std::string DropCodeTexts(const std::string&) { return ""; }

TEST(GroupCommand, UnreadableReferenceDataStopsWithTheReason) {
  TempDir dir;
  const std::string packed = PackEditedSample(dir, "Code.csv", DropCodeTexts);
  std::filesystem::remove(packed + "Code.csv.enc");
  const CliResult missing =
      RunCli({"group", "--refdata", packed, "-q"}, EmRequest("a", "01", "22"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("missing reference-data file " + packed + "Code.csv.enc"),
            std::string::npos)
      << missing.err;
  // The failure comes before anything is written, so a consumer of the output never sees a partial
  // result.
  EXPECT_TRUE(missing.out.empty());

  const CliResult wrongKey =
      RunCli({"group", "--key", "not-the-key", "-q"}, EmRequest("a", "01", "22"));
  EXPECT_EQ(wrongKey.exitCode, 1);
  EXPECT_NE(wrongKey.err.find("table key"), std::string::npos) << wrongKey.err;
}

// A trigger row that names a rule RuleDefs.csv does not define.
std::string DanglingTriggerRule(const std::string& text) {
  // The row is simply appended, so the table must end with a newline; otherwise it would run on
  // from the last record.
  return text + "EM,AEPatGroup,40,NoSuchRule,VB10Z,sports injury,Always,\n";
}

// The same bad table goes to both commands. group stops with a brief message, while check must
// also name the file, the undefined rule and the full record, which is what someone needs to find
// the row.
TEST(GroupCommand, LoadErrorIsReportedAndCheckNamesTheRecord) {
  TempDir dir;
  const std::string packed = PackEditedSample(dir, "TriggerAndRulesToHrg.csv", DanglingTriggerRule);
  const CliResult group = RunCli({"group", "--refdata", packed, "-q"}, EmRequest("a", "01", "22"));
  EXPECT_EQ(group.exitCode, 1);
  EXPECT_NE(group.err.find("ImportTriggers  - Rule missing from table"), std::string::npos)
      << group.err;

  const CliResult check = RunCli({"check", packed});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("TriggerAndRulesToHrg.csv.enc"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("rule \"NoSuchRule\" is not defined in RuleDefs.csv.enc"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("record: EM,AEPatGroup,40,NoSuchRule,VB10Z,sports injury,Always,"),
            std::string::npos)
      << check.out;
}

// The renal mode's trigger rows removed.
std::string DropRenalTriggers(const std::string& text) {
  // The comma in the prefix ties the match to a first cell that is exactly "Renal".
  return WithoutLinesStarting(text, "Renal,");
}

// One mode that cannot be initialised makes check exit with 1, but group fails only if that mode
// is the one chosen. Otherwise it warns, even with -q, and carries on.
TEST(CheckCommand, NamesWhatAModeLacksAndGroupingOtherModesGoesOn) {
  const CliResult sample = RunCli({"check"});
  EXPECT_EQ(sample.exitCode, 0) << sample.out;
  EXPECT_NE(sample.out.find("result: usable"), std::string::npos) << sample.out;
  EXPECT_NE(sample.out.find("rules "), std::string::npos);

  TempDir dir;
  const std::string packed = PackEditedSample(dir, "TriggerAndRulesToHrg.csv", DropRenalTriggers);
  const CliResult check = RunCli({"check", packed});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(
      check.out.find(
          "NRD  FAILED: trigger kind Renal/RenalMod missing from TriggerAndRulesToHrg.csv.enc"),
      std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("EM   ok"), std::string::npos) << check.out;

  const CliResult otherMode =
      RunCli({"group", "--refdata", packed, "--mode", "EM", "-q"}, EmRequest("a", "01", "22"));
  EXPECT_EQ(otherMode.exitCode, 0) << otherMode.err;
  EXPECT_NE(otherMode.err.find("warning: mode NRD cannot be initialised"), std::string::npos)
      << otherMode.err;
  // Without --mode every request names its own: one for the failed mode gets
  // an INPUT error saying why, the others are grouped (and in CSV output the
  // columns are those of the first mode that can group).
  const std::string renal = R"({"Group":"NRD","Spell":{"Id":"r","Episodes":[{"Id":"1"}]}})";
  for (const char* format : {"jsonl", "csv"}) {
    SCOPED_TRACE(format);
    const CliResult anyMode = RunCli({"group", "--refdata", packed, "-q", "--format", format},
                                     renal + "\n" + EmRequest("a", "01", "22") + "\n");
    EXPECT_EQ(anyMode.exitCode, 0) << anyMode.err;
    EXPECT_NE(anyMode.err.find("warning: mode NRD cannot be initialised: trigger kind "
                               "Renal/RenalMod missing from TriggerAndRulesToHrg.csv.enc\n"
                               "hrg group: warning: a request for NRD is not grouped: it gets "
                               "an INPUT error saying why\n"),
              std::string::npos)
        << anyMode.err;
    const std::vector<std::string> lines = Lines(anyMode.out);
    // CSV output has a header line in addition to the two results. Counting from the end, the
    // renal request is the last line but one in both formats.
    ASSERT_EQ(lines.size(), std::string(format) == "csv" ? 3u : 2u) << anyMode.out;
    EXPECT_NE(lines[lines.size() - 2].find("line 1: mode NRD cannot be initialised: trigger kind "
                                           "Renal/RenalMod missing from "
                                           "TriggerAndRulesToHrg.csv.enc"),
              std::string::npos)
        << anyMode.out;
    EXPECT_NE(lines.back().find("VB08Z"), std::string::npos) << anyMode.out;
  }
  // The mode is given as "renal", but the message calls it NRD, so the name is an accepted
  // alternative. With the only chosen mode unusable there is nothing left to group, hence exit
  // code 1.
  const CliResult failedMode =
      RunCli({"group", "--refdata", packed, "--mode", "renal", "-q"}, renal + "\n");
  EXPECT_EQ(failedMode.exitCode, 1);
  EXPECT_NE(failedMode.err.find("error: mode NRD cannot be initialised"), std::string::npos)
      << failedMode.err;
}

// The validation list of "SEX" removed.
std::string DropSexList(const std::string& text) { return WithoutLinesStarting(text, "SEX,"); }

// A missing validation list only drops one rule, so the mode stays usable and check exits with 0,
// unlike the missing triggers above.
TEST(GroupCommand, WarnsAsCheckDoesOfWhatTheModesItMayUseDoWithout) {
  TempDir dir;
  const std::string packed = PackEditedSample(dir, "ValidationLists.csv", DropSexList);
  const std::string warning =
      "validation list SEX missing from ValidationLists.csv.enc: the validation rule of \"SEX\" "
      "is left out";
  const CliResult check = RunCli({"check", packed});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("  APC  ok\n       warning: " + warning + "\n"), std::string::npos)
      << check.out;
  // Empty input is enough, as the warnings come from loading the tables. With -q nothing else is
  // written, so the whole error text can be compared.
  const CliResult apc = RunCli({"group", "--refdata", packed, "--mode", "APC", "-q"}, "");
  EXPECT_EQ(apc.exitCode, 0) << apc.err;
  EXPECT_EQ(apc.err, "hrg group: warning: mode APC: " + warning + "\n");
  const CliResult any = RunCli({"group", "--refdata", packed, "-q"}, "");
  // With no mode given, every mode that uses the list is warned of, APC before NAC. EM does
  // without it and, as the last run shows, stays silent.
  EXPECT_EQ(any.err, "hrg group: warning: mode APC: " + warning +
                         "\nhrg group: warning: mode NAC: " + warning + "\n");
  const CliResult em = RunCli({"group", "--refdata", packed, "--mode", "EM", "-q"}, "");
  EXPECT_EQ(em.err, "");
}

// Exit code 2 marks a mistake in the arguments or in the CSV header they refer to, as distinct
// from 1, which the tests above expect for reference data that cannot be used.
TEST(CommandLine, UnusableArgumentsExitWithTwo) {
  TempDir dir;
  WriteFile(dir.path() + "in.csv", "SpellId,Id\na,1\n");
  WriteFile(dir.path() + "semicolons.csv", "SpellId;Id;Age\na;1;40\n");
  WriteFile(dir.path() + "unknown.csv", "SpellId,Id,Age,Ward\na,1,40,W1\n");
  WriteFile(dir.path() + "nofield.csv", "Spell,Ward\na,W1\n");
  // Once aborted with std::bad_alloc: the element number sized every row's array.
  WriteFile(dir.path() + "huge.csv", "SpellId,Id,Diagnosis_400000000\na,1,I219\n");
  const std::string in = dir.path() + "in.csv", semicolons = dir.path() + "semicolons.csv",
                    unknown = dir.path() + "unknown.csv";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each message is looked for as a part of the error text. An empty one is found in any text, so
  // for the unknown option only the exit code and the empty output are really checked.
  const std::vector<Case> cases = {
      {"unknown mode", {"group", "--mode", "FOO"}, "unknown mode \"FOO\" (modes: ACC, APC"},
      {"csv without mode", {"group", in}, "CSV input needs --mode"},
      {"missing input", {"group", dir.path() + "absent.jsonl"}, "cannot read"},
      {"no such option", {"group", "--frobnicate"}, ""},
      {"unknown command",
       {"frobnicate"},
       "hrg: unknown command frobnicate (commands: version, schema, pack, unpack, group, check, serve;"},
      {"one-column header with another separator",
       {"group", semicolons, "--mode", "EM", "--delimiter", ","},
       "the CSV header is one column, \"SpellId;Id;Age\", but its names are separated by ';': "
       "give --delimiter ';'"},
      {"delimiter that is none",
       {"group", in, "--mode", "EM", "--delimiter", "x"},
       "--delimiter \"x\": give one of"},
      {"spell-id column missing",
       {"group", in, "--mode", "EM", "--spell-id-column", "Spell"},
       "--spell-id-column: the CSV header has no column \"Spell\""},
      {"element number beyond the limit",
       {"group", dir.path() + "huge.csv", "--mode", "APC"},
       "CSV column \"Diagnosis_400000000\": elements are numbered up to 100000"},
      {"unknown column with --strict",
       {"group", unknown, "--mode", "EM", "--strict"},
       "ignored columns: Ward (--strict)"},
      {"kept column missing",
       {"group", in, "--mode", "EM", "--keep-columns", "Ward"},
       "--keep-columns: the CSV header has no column \"Ward\""},
      {"no input field in the header",
       {"group", dir.path() + "nofield.csv", "--mode", "EM"},
       "no column of the CSV header is an input field of mode EM"},
      {"extra item the schema does not know",
       {"group", in, "--mode", "EM", "--extra-episode-items", "Procedure,Frobnicate"},
       "--extra-episode-items: \"Frobnicate\" is no item of the schema"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const CliResult run = RunCli(each.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(each.message), std::string::npos) << run.err;
    // Header mistakes must be found before the first output is written, or a rejected run would
    // leave rows behind.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(SchemaCommand, ListsTheSevenModesCompactOrPretty) {
  const CliResult compact = RunCli({"schema"});
  const CliResult pretty = RunCli({"schema", "--pretty"});
  ASSERT_EQ(compact.exitCode, 0) << compact.err;
  ASSERT_EQ(pretty.exitCode, 0) << pretty.err;
  EXPECT_EQ(Lines(compact.out).size(), 1u);
  EXPECT_GT(Lines(pretty.out).size(), 100u);
  // Both layouts must parse and list the same number of modes, so --pretty may change the white
  // space but must not lose content.
  for (const std::string* text : {&compact.out, &pretty.out}) {
    const rapidjson::Document schema = Parse(*text);
    ASSERT_TRUE(schema.IsObject());
    EXPECT_EQ(schema["SpellEpisode"]["Modes"].Size(), 7u);
  }
}

}  // namespace
}  // namespace hrg::testing
