#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// The library exports exactly its C functions and the IProcessor class
// (constructors, destructors, assignment, virtual table and type info);
// everything of the engine stays hidden.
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
  const std::set<std::string> expected = {
      "CS_Description",
      "CS_GetSchema",
      "CS_PluginName",
      "CS_Prepare",
      "CS_Process",
      "CS_ProtocolFormat",
      "CS_TryPrepare",
      "CS_VersionMjr",
      "CS_VersionMnr",
      "GetPlugin",
      "GetVersion",
      "Info",
      "_ZN10IProcessorC1ERKS_",
      "_ZN10IProcessorC1Ev",
      "_ZN10IProcessorC2ERKS_",
      "_ZN10IProcessorC2Ev",
      "_ZN10IProcessorD0Ev",
      "_ZN10IProcessorD1Ev",
      "_ZN10IProcessorD2Ev",
      "_ZN10IProcessoraSERKS_",
      "_ZTI10IProcessor",
      "_ZTS10IProcessor",
      "_ZTV10IProcessor",
  };
  EXPECT_EQ(symbols, expected);
}

}  // namespace
