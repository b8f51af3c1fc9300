// hrg group and hrg check name the engine and the SHA-256 of every table
// file they read, and hrg group --provenance writes them with the run.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tablefixture.h"

namespace hrg::testing {
namespace {

// Checks what the commands report about a run against values got in another way: digests from the
// sha256sum program, the engine from the first line of hrg version, and the option names from the
// help. ReportedSum picks a digest out of a text report, while Member and Text read the JSON
// record and turn a missing member or a wrong type into a failed check. Tables that must differ
// from the sample are made by PackEditedSample in a TempDir, and their digests are compared with
// those of the sample directory.
const std::string kSample = std::string(HRG_BINARY_DIR) + "/data/sample/";
const std::string kApcExample = std::string(HRG_SOURCE_DIR) + "/examples/apc.csv";

// What sha256sum, the reference, says of the file.
std::string Sha256Sum(const std::string& path) {
  // The single quotes keep a path with blanks together as one word for the shell.
  FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return {};
  char digest[65] = {};
  // sha256sum prints the 64 hex digits first and the file name after them, so 64 bytes are the
  // whole digest. When it cannot read the file the result is shorter, which callers can tell by
  // its size.
  const size_t read = std::fread(digest, 1, 64, pipe);
  pclose(pipe);
  return std::string(digest, read);
}

// Each table file of `directory` by its name, with its digest.
std::map<std::string, std::string> SumsOf(const std::string& directory) {
  std::map<std::string, std::string> sums;
  for (const char* plain : kPlainTableNames) {
    const std::string name = std::string(plain) + ".enc";
    sums[name] = Sha256Sum(directory + name);
  }
  return sums;
}

// The digest a report gives for `file`: what follows its name on the line
// of the block "table files (SHA-256):".
std::string ReportedSum(const std::string& report, const std::string& file) {
  const size_t block = report.find("table files (SHA-256):\n");
  if (block == std::string::npos) return {};
  // The search starts at the block, so a mention of the file earlier in the report is not taken.
  // The blanks on both sides make the whole name match.
  const size_t line = report.find("  " + file + " ", block);
  if (line == std::string::npos) return {};
  // Steps over the two blanks, the name and the padding that lines up the digests. What is left of
  // the line may hold blanks itself, as "(not a regular file)" does.
  const size_t start = report.find_first_not_of(' ', line + 2 + file.size());
  return report.substr(start, report.find('\n', start) - start);
}

// The engine as `hrg version` names it on its first line:
// "NAME (DESCRIPTION) plug-in version MAJOR.MINOR, interface N".
struct Engine {
  std::string line, name, description, version;
  int interface = 0;
};

// Cuts the line at three fixed markers. In "NAME (D) plug-in version 1.2, interface 3" open is 4
// and close is 7, so the description is the 7 - 4 - 2 = 1 character from position 6. The long
// marker after the description lets it contain a closing bracket of its own. All three markers
// must be present for the positions to mean anything.
Engine VersionOfTheTool() {
  Engine engine;
  engine.line = Lines(RunCli({"version"}).out).front();
  const size_t open = engine.line.find(" ("), close = engine.line.find(") plug-in version ");
  const size_t comma = engine.line.find(", interface ");
  engine.name = engine.line.substr(0, open);
  engine.description = engine.line.substr(open + 2, close - open - 2);
  const size_t version = close + std::string(") plug-in version ").size();
  engine.version = engine.line.substr(version, comma - version);
  engine.interface = std::stoi(engine.line.substr(comma + std::string(", interface ").size()));
  return engine;
}

// An edit for PackEditedSample: one more row at the end changes the file's digest and leaves the
// existing rows alone, so hrg group still runs on the edited tables.
std::string AppendedCodeText(const std::string& text) {
  return text + "HRG6,Z,ZZ99Z,A text that changes the file\n";
}

TEST(Provenance, GroupAndCheckGiveTheEngineAndTheSha256SumOfEveryTableFile) {
  TempDir dir;
  const std::string edited = PackEditedSample(dir, "Code.csv", AppendedCodeText);
  // hrg check gives its report on stdout. hrg group gives it on stderr, also when -o sends the
  // results to a file as here.
  const struct {
    const char* name;
    std::string directory;
    std::vector<std::string> arguments;
    bool onStdout;
  } cases[] = {
      {"hrg check", kSample, {"check", kSample}, true},
      {"hrg group",
       kSample,
       {"group", kApcExample, "--mode", "APC", "-o", dir.path() + "o.csv"},
       false},
      {"hrg group, other tables",
       edited,
       {"group", kApcExample, "--mode", "APC", "--refdata", edited, "-o", dir.path() + "o.csv"},
       false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const CliResult run = RunCli(each.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& report = each.onStdout ? run.out : run.err;
    EXPECT_NE(report.find("engine: " + VersionOfTheTool().line + "\n"), std::string::npos)
        << report;
    for (const auto& [file, sum] : SumsOf(each.directory)) {
      // Must come before the comparison: ReportedSum gives an empty text for a file it does not
      // find, which would equal an empty digest from a failed sha256sum.
      ASSERT_EQ(sum.size(), 64u) << file;
      EXPECT_EQ(ReportedSum(report, file), sum) << file << "\n" << report;
    }
  }
  // A changed table changes its digest, and only its own.
  const auto sample = SumsOf(kSample), changed = SumsOf(edited);
  for (const auto& [file, sum] : sample) {
    // Compares two truth values: the digests must be equal for every file but Code.csv.enc, and
    // must differ for that one.
    EXPECT_EQ(sum == changed.at(file), file != "Code.csv.enc") << file;
  }
}

TEST(Provenance, CheckNamesATableFileItCannotDigest) {
  TempDir dir;
  const std::string packed = PackEditedSample(dir, "Code.csv", AppendedCodeText);
  std::filesystem::remove(packed + "Lists.csv.enc");
  // The file has to go first, because a directory cannot be created under a name that is taken.
  // The name then exists but cannot be digested, which is a different case from the missing
  // Lists.csv.enc.
  std::filesystem::remove(packed + "Combination.csv.enc");
  std::filesystem::create_directory(packed + "Combination.csv.enc");
  const CliResult run = RunCli({"check", packed});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReportedSum(run.out, "Lists.csv.enc"), "(missing)") << run.out;
  EXPECT_EQ(ReportedSum(run.out, "Combination.csv.enc"), "(not a regular file)") << run.out;
  // Two unusable tables must not keep the others from being digested.
  EXPECT_EQ(ReportedSum(run.out, "Code.csv.enc"), Sha256Sum(packed + "Code.csv.enc"));
}

// The options `hrg group --help` lists (the long name of each, but
// --help), and the positional "input".
std::set<std::string> OptionsInTheHelp() {
  // The positional is put in by hand, since the loop below takes only lines that begin with two
  // blanks and a dash.
  std::set<std::string> names{"input"};
  for (const std::string& line : Lines(RunCli({"group", "--help"}).out)) {
    if (!line.starts_with("  -")) continue;
    const std::string spelled = line.substr(2, line.find(' ', 2) - 2);  // "-o,--output"
    // Drops a short form where there is one, so "-o,--output" becomes "--output", the name under
    // which the record keeps the option.
    const std::string name = spelled.substr(spelled.find("--"));
    if (name != "--help") names.insert(name);
  }
  return names;
}

const rapidjson::Value& Member(const rapidjson::Value& object, const char* name) {
  // Static, so that the reference returned stays valid and a nested call such as Member(Member(a,
  // "x"), "y") adds a failure for each level instead of reading a member that is not there.
  static const rapidjson::Value kNull;
  if (!object.IsObject() || !object.HasMember(name)) {
    ADD_FAILURE() << "no member " << name;
    return kNull;
  }
  return object[name];
}

std::string Text(const rapidjson::Value& value) {
  return value.IsString() ? value.GetString() : "(not a string)";
}

TEST(Provenance, TheProvenanceFileHoldsTheTablesEveryOptionAndTheCounts) {
  TempDir dir;
  const std::string record = dir.path() + "run.json";
  // The key is passed explicitly so that there is a known text to look for in the record.
  const std::string key(kDefaultTableKey);
  const CliResult run =
      RunCli({"group", kApcExample, "--mode", "apc", "--key", key, "--threads", "2",
              "--keep-columns", "Age,SEX", "-o", dir.path() + "out.csv", "--provenance", record});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string text = ReadFile(record);
  // Searches the raw text of the file, so the key is found under whichever member it might be
  // written.
  EXPECT_EQ(text.find(key), std::string::npos) << "the table key is written out";
  rapidjson::Document document;
  document.Parse(text.c_str());
  ASSERT_TRUE(document.IsObject()) << text;

  EXPECT_EQ(Text(Member(document, "Command")), "group");
  const rapidjson::Value& engine = Member(document, "Engine");
  const Engine tool = VersionOfTheTool();
  EXPECT_EQ(Text(Member(engine, "Name")), tool.name);
  EXPECT_EQ(Text(Member(engine, "Description")), tool.description);
  EXPECT_EQ(Text(Member(engine, "Version")), tool.version);
  EXPECT_EQ(Member(engine, "Interface").GetInt(), tool.interface);

  const rapidjson::Value& tables = Member(document, "Tables");
  // No --refdata was given, so this is the directory the run settled on, while the option itself
  // is recorded as null further down.
  EXPECT_EQ(Text(Member(tables, "Directory")), kSample);
  const rapidjson::Value& files = Member(tables, "Files");
  ASSERT_TRUE(files.IsArray() && files.Size() == 6) << text;
  for (rapidjson::SizeType i = 0; i < files.Size(); ++i) {
    const std::string name = std::string(kPlainTableNames[i]) + ".enc";
    // The files are listed in the order of kPlainTableNames, which is why one index serves both.
    EXPECT_EQ(Text(Member(files[i], "File")), name);
    EXPECT_EQ(Text(Member(files[i], "Sha256")), Sha256Sum(kSample + name)) << name;
  }

  // Every option of the command, as given; null when it was not.
  const rapidjson::Value& options = Member(document, "Options");
  std::set<std::string> recorded;
  for (const auto& option : options.GetObject()) recorded.insert(option.name.GetString());
  // Equal sets check both directions: an option added to the help but not to the record fails
  // here, and so does one recorded that the help does not list.
  EXPECT_EQ(recorded, OptionsInTheHelp()) << text;
  EXPECT_EQ(Text(Member(options, "input")), kApcExample);
  EXPECT_EQ(Text(Member(options, "--mode")), "apc");
  EXPECT_EQ(Text(Member(options, "--key")), "<hidden>");
  // Options holds the text as typed, so this is the string "2", where Run below has the number 2.
  EXPECT_EQ(Text(Member(options, "--threads")), "2");
  const rapidjson::Value& kept = Member(options, "--keep-columns");
  ASSERT_TRUE(kept.IsArray() && kept.Size() == 2);
  EXPECT_EQ(Text(kept[1]), "SEX");
  EXPECT_TRUE(Member(options, "--quiet").IsNull());
  EXPECT_TRUE(Member(options, "--refdata").IsNull());

  // What the run took them to be.
  const rapidjson::Value& taken = Member(document, "Run");
  // The mode was typed as "apc" and appears here as APC, and both formats are filled in although
  // no format option was given.
  const std::map<std::string, std::string> expected = {
      {"Input", kApcExample}, {"Output", dir.path() + "out.csv"},
      {"InputFormat", "csv"}, {"OutputFormat", "csv"},
      {"Mode", "APC"},        {"KeySource", "--key"}};
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(Text(Member(taken, name.c_str())), value) << name;
  }
  EXPECT_EQ(Member(taken, "Threads").GetInt(), 2);
  // The time differs with each run, so only its length is compared, with a sample of the same
  // form.
  EXPECT_EQ(Text(Member(taken, "StartedAt")).size(), std::string("2027-01-03T20:15:00Z").size());
  EXPECT_TRUE(Member(taken, "Seconds").IsNumber());

  // The counts of the summary on stderr.
  const rapidjson::Value& counts = Member(document, "Counts");
  EXPECT_NE(run.err.find("cases: 8 (successful 7, unusable input 0)"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("episodes: 9 (grouped 8, ungrouped UZ01Z 1, without HRG 0)"),
            std::string::npos);
  // The figures must agree with the summary and with each other: 9 episodes are 8 grouped, 1
  // ungrouped and 0 without an HRG. There are only 8 cases, so the one ungrouped spell is among
  // the 8 spells with an HRG.
  for (const auto& [name, value] : std::map<std::string, int>{{"Cases", 8},
                                                              {"SuccessfulCases", 7},
                                                              {"UnusableCases", 0},
                                                              {"Episodes", 9},
                                                              {"GroupedEpisodes", 8},
                                                              {"UngroupedEpisodes", 1},
                                                              {"EpisodesWithoutHrg", 0},
                                                              {"SpellsWithHrg", 8},
                                                              {"UngroupedSpells", 1}}) {
    EXPECT_EQ(Member(counts, name.c_str()).GetInt(), value) << name;
  }
  EXPECT_EQ(Member(Member(counts, "EpisodeHrgs"), "UZ01Z").GetInt(), 1);
  EXPECT_EQ(Member(Member(counts, "SpellHrgs"), "ED28B").GetInt(), 1);
  EXPECT_EQ(Member(Member(counts, "ErrorsByMessage"), "UZ01 - Invalid Primary Diagnosis").GetInt(),
            1);
}

TEST(Provenance, AProvenanceFileThatCannotBeWrittenIsAnUnusableArgument) {
  TempDir dir;
  const std::string output = dir.path() + "out.csv";
  // In the first case the parent directory does not exist and must not be created on the way. In
  // the second the record would overwrite the results, so the two options may not name the same
  // file.
  const struct {
    const char* name;
    std::string provenance;
    const char* message;
  } cases[] = {
      {"no such directory", dir.path() + "none/run.json", "cannot write"},
      {"the output file", output, "--provenance names the output file"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const CliResult run = RunCli(
        {"group", kApcExample, "--mode", "APC", "-o", output, "--provenance", each.provenance});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(each.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace hrg::testing
