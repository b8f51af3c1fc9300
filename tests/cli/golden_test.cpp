// The examples grouped with the sample data must give the checked-in
// expected outputs; a change in grouping shows up here as a diff.
// Refresh them with `scripts/run-examples.sh build --update` and review.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clirun.h"

namespace hrg::testing {
namespace {

struct GoldenCase {
  const char* name;
  std::vector<std::string> extraArguments;
};

TEST(ExamplesGolden, EveryModeGroupsItsExamplesAsExpected) {
  const std::string examples = std::string(HRG_SOURCE_DIR) + "/examples/";
  const std::vector<GoldenCase> cases = {
      {"apc.jsonl", {}}, {"nac.jsonl", {}}, {"em.jsonl", {}},  {"acc.jsonl", {}},
      {"pcc.jsonl", {}}, {"ncc.jsonl", {}}, {"nrd.jsonl", {}}, {"apc.csv", {"--mode", "APC"}},
  };
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    TempDir scratch;
    const std::string output = scratch.path() + golden.name;
    std::vector<std::string> arguments{
        "group", examples + golden.name, "-o", output, "-q", "--threads", "4"};
    arguments.insert(arguments.end(), golden.extraArguments.begin(), golden.extraArguments.end());
    const CliResult run = RunCli(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> actual = Lines(ReadFile(output));
    const std::vector<std::string> expected = Lines(ReadFile(examples + "expected/" + golden.name));
    ASSERT_FALSE(expected.empty()) << "no expected output checked in";
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
      EXPECT_EQ(actual[i], expected[i]) << "output line " << i + 1;
    }
    EXPECT_EQ(actual.size(), expected.size());
  }
}

}  // namespace
}  // namespace hrg::testing
