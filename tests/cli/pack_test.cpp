/*
 * Runs the pack and unpack commands of the hrg tool on six small tables and checks the files they
 * leave. RunTool starts the tool through the shell and returns its exit code, with both output
 * streams in one log that is shown when a step fails. Packed tables are read back through
 * ReferenceData, so a test covers the tool's writing and the library's reading together; the key
 * must be set on the object before Load.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "support/files.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

using testing::TableFixtureDir;

using testing::kPlainTableNames;
using testing::ReadFile;

// Runs the hrg tool with `arguments` (already shell-quoted where needed);
// its exit code. Output goes to `log`.
int RunTool(const std::string& arguments, const std::string& log,
            const std::string& environment = "") {
  // The environment text stands before the tool's path, so it can be an assignment such as
  // HRG_TABLE_KEY=fromenv or a command such as env -u that starts the tool. Each run overwrites
  // the log.
  const std::string command =
      environment + " \"" HRG_CLI_PATH "\" " + arguments + " >" + log + " 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The six plain tables of a small data set that loads without error.
void WritePlainTables(TableFixtureDir& dir) {
  // Paired with kPlainTableNames by index, so the order must match that list. The quoted cell
  // "A01,1" holds a comma and must come back as one entry of Procs.
  const char* const texts[] = {
      "SEX,1\nSEX,2\n",
      "Approach,Y1,1\nSite,Z1,2\nProcs,\"A01,1\",1\n",
      "R,DataItemInList,Procedure,1,9,0,Procs\nG,True,,1,1,0,\n",
      "Setting,Kind,Value,Rule,HRG,Unused,Gate,Error\nCore,OPCS,A011,R,AA01A,,G,\n",
      "Code,Rule,Replacement\nA011,R,A012\n",
      "HRG6,x,UZ01Z,Not grouped\n",
  };
  for (size_t i = 0; i < std::size(kPlainTableNames); ++i)
    dir.writeRaw(kPlainTableNames[i], texts[i]);
}

TEST(PackCommandTest, PackAndUnpackRoundTrip) {
  TableFixtureDir plain({});
  WritePlainTables(plain);
  TableFixtureDir work({});
  const std::string log = work.path() + "log.txt";
  const std::string packed = work.path() + "packed/";
  const std::string unpacked = work.path() + "unpacked/";

  ASSERT_EQ(RunTool("pack " + plain.path() + " " + packed + " --key secret", log), 0)
      << ReadFile(log);
  ReferenceData data;
  data.tableKey = "secret";
  ASSERT_TRUE(data.Load(packed));
  EXPECT_NE(data.findTriggerValue("Core", "OPCS", "A011"), nullptr);
  EXPECT_EQ(data.codeTexts.count("UZ01Z"), 1u);
  ASSERT_NE(data.findCodeList("Procs"), nullptr);
  EXPECT_EQ(data.findCodeList("Procs")->count("A01,1"), 1u);

  ASSERT_EQ(RunTool("unpack " + packed + " " + unpacked + " --key secret", log), 0)
      << ReadFile(log);
  // Compared with the plain files byte for byte, so packing and unpacking must not change quotes
  // or line ends.
  for (const char* name : kPlainTableNames) {
    EXPECT_EQ(ReadFile(unpacked + name), ReadFile(plain.path() + name)) << name;
  }
}

TEST(PackCommandTest, KeyFromEnvironmentElseDefault) {
  TableFixtureDir plain({});
  WritePlainTables(plain);
  TableFixtureDir work({});
  const std::string log = work.path() + "log.txt";
  const struct {
    const char* name;
    const char* environment;
    const char* arguments;
    std::string expectedKey;
  } cases[] = {
      {"environment", "HRG_TABLE_KEY=fromenv", "", "fromenv"},
      {"--key wins over the environment", "HRG_TABLE_KEY=fromenv", "--key given", "given"},
      {"default", "env -u HRG_TABLE_KEY", "", std::string(kDefaultTableKey)},
      {"empty environment counts as unset", "HRG_TABLE_KEY=", "", std::string(kDefaultTableKey)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each case packs into the same directory, so its files must replace those made with the
    // previous key before Load.
    const std::string out = work.path() + "out/";
    ASSERT_EQ(RunTool(std::string("pack ") + plain.path() + " " + out + " " + testCase.arguments,
                      log, testCase.environment),
              0)
        << ReadFile(log);
    ReferenceData data;
    // Loading with the expected key shows which key the tool chose, since tables do not load under
    // a different one.
    data.tableKey = testCase.expectedKey;
    ASSERT_TRUE(data.Load(out));
    EXPECT_EQ(data.codeTexts.count("UZ01Z"), 1u);
  }
}

TEST(PackCommandTest, ErrorsAndExitCodes) {
  TableFixtureDir plain({});
  WritePlainTables(plain);
  // Leaves five of the six tables, so pack has one file to name in its error.
  plain.remove("Code.csv");
  TableFixtureDir work({});
  const std::string log = work.path() + "log.txt";
  const struct {
    const char* name;
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"missing table file", "pack " + plain.path() + " " + work.path() + "out", 1, "Code.csv"},
      {"missing directory", "unpack " + work.path() + "absent " + work.path() + "out", 1,
       "ValidationLists.csv.enc"},
      {"missing output directory argument", "pack " + plain.path(), 2, "OUT_DIR"},
      {"empty key", "pack " + plain.path() + " " + work.path() + "out --key ''", 2, "key"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Exit code 1 stands for files that cannot be read, 2 for unusable arguments.
    EXPECT_EQ(RunTool(testCase.arguments, log), testCase.exitCode);
    const std::string output = ReadFile(log);
    EXPECT_NE(output.find(testCase.message), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace hrg
