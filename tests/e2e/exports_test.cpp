#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

// The library exports exactly its C functions and the IProcessor class
// (constructors, destructors, assignment, virtual table and type info), as
// listed in expected_exports.txt; everything of the engine stays hidden.
TEST(ExportedSymbolsTest, OnlyTheExportsAndIProcessorAreVisible) {
  const std::string command = std::string("nm -D --defined-only '") + HRG_PLUGIN_PATH + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[1024];
  while (std::fgets(line, sizeof(line), pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  std::set<std::string> expected;
  std::istringstream list(
      hrg::testing::ReadFile(std::string(HRG_SOURCE_DIR) + "/tests/e2e/expected_exports.txt"));
  for (std::string name; std::getline(list, name);) {
    if (!name.empty() && name[0] != '#') expected.insert(name);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(symbols, expected);
}

}  // namespace
