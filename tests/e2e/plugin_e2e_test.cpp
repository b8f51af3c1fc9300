/*
 * Drives the plug-in through its exported functions while no reference data is prepared. In that
 * state the schema lists no modes and each well-formed request gets the unknown-method answer; the
 * two constants below hold those replies. The tests compare against them byte for byte, and again
 * after failed preparations to show that nothing changed. Results of calls that fill a buffer
 * count the terminator when the whole text fits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pluginhost.h"
#include "refdata/loaders.h"

namespace hrg::testing {
namespace {

constexpr const char* kEmptySchema =
    R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
// The reply repeats the episode's Id, so a request compared with this text must carry exactly one
// episode, named e1.
constexpr const char* kUnknownModeResponse =
    R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
    R"(please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],)"
    R"("Episodes":[{"Id":"e1","Success":false}]})";

using PluginExportsTest = PluginHostTest;

TEST_F(PluginExportsTest, DescriptiveExportsAndInfo) {
  EXPECT_EQ(host_.GetVersion(), 11);
  EXPECT_EQ(host_.VersionMjr(), 1);
  EXPECT_EQ(host_.VersionMnr(), 0);
  EXPECT_STREQ(host_.PluginName(), "VH_2223");
  EXPECT_STREQ(host_.ProtocolFormat(), "JSON");
  EXPECT_STREQ(host_.Description(), "Varnholt 2022-23");
  const PluginInfo info = host_.Info();
  EXPECT_EQ(info.infoVersion, 1);
  EXPECT_STREQ(info.name, "VH_2223");
  EXPECT_STREQ(info.kind, "Processor");
  EXPECT_STREQ(info.protocolFormat, "JSON");
  EXPECT_STREQ(info.description, "Varnholt 2022-23");
}

TEST_F(PluginExportsTest, GetPluginGivesOneObjectToEveryThread) {
  // Sized before the threads start, so the elements never move and each thread writes only its
  // own.
  std::vector<IProcessor*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // The loop variable is itself a reference, so the capture reaches the vector's element and stays
  // valid after the loop moves on.
  for (IProcessor*& slot : seen) threads.emplace_back([&] { slot = host_.GetPlugin(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(std::set<IProcessor*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(host_.GetPlugin(), seen[0]);
}

TEST_F(PluginExportsTest, UnparsableRequestsAnswerAnEmptyObject) {
  for (const char* request : {"", "{", "not json", R"({"Spell":{}})", "[]"}) {
    const Answer answer = Process(request);
    // Two characters and the terminator.
    EXPECT_EQ(answer.result, 3) << request;
    EXPECT_EQ(answer.text, "{}") << request;
  }
  // The brackets balance, so the difficulty is depth alone: a parser that recursed without a limit
  // could exhaust the stack here.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  EXPECT_EQ(Process(deep.c_str()).text, "{}");
}

TEST_F(PluginExportsTest, EveryModeIsUnknownBeforePreparation) {
  // Six of these appear in the message's own list and NRD does not, yet all get the same answer
  // until data is prepared.
  for (const char* mode : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}) {
    const std::string request =
        std::string(R"({"Group":")") + mode + R"(","Spell":{"Episodes":[{"Id":"e1"}]}})";
    // The reply must not depend on this integer, whether zero, positive or negative.
    for (int ignored : {0, 1, -7}) {
      const Answer answer = Process(request.c_str(), 1 << 16, ignored);
      EXPECT_EQ(answer.text, kUnknownModeResponse) << mode << " " << ignored;
      EXPECT_EQ(answer.result, static_cast<int>(std::strlen(kUnknownModeResponse)) + 1) << mode;
    }
  }
}

TEST_F(PluginExportsTest, BufferCapacities) {
  // The long Id is echoed in the reply, pushing it past 300 characters so that a 256-byte buffer
  // has to cut it.
  const std::string request =
      R"({"Group":"EM","Spell":{"Episodes":[{"Id":")" + std::string(300, 'x') + R"("}]}})";
  const std::string response = Process(request.c_str()).text;
  const uint64_t length = response.size();
  ASSERT_GT(length, 300u);

  // One byte below the smallest capacity tried in the table below: the call returns 0 and leaves
  // the buffer as it was, rather than cutting the text.
  std::vector<char> small(255, '#');
  EXPECT_EQ(host_.Process(0, request.c_str(), small.data(), small.size()), 0);
  EXPECT_EQ(small, std::vector<char>(255, '#'));
  EXPECT_EQ(host_.Process(0, request.c_str(), nullptr, 4096), 0);

  // For a reply of L characters, capacity L + 1 holds it all and returns L + 1. Capacity L keeps L
  // - 1 characters plus the terminator and returns L. At 256 the text is cut to 255 characters,
  // but the result is still L, the full length and not the number copied.
  struct Case {
    const char* name;
    uint64_t capacity;
    uint64_t result;
    std::string text;
  } cases[] = {
      {"256", 256, length, response.substr(0, 255)},
      {"exact fit", length + 1, length + 1, response},
      {"one short", length, length, response.substr(0, length - 1)},
  };
  for (const Case& c : cases) {
    const Answer answer = Process(request.c_str(), c.capacity);
    EXPECT_EQ(static_cast<uint64_t>(answer.result), c.result) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
  }
}

TEST_F(PluginExportsTest, SchemaBeforePreparationHasNoModes) {
  const Answer answer = Schema();
  EXPECT_EQ(answer.text, kEmptySchema);
  EXPECT_EQ(answer.result, static_cast<int>(std::strlen(kEmptySchema)) + 1);
  // A capacity of 0 must write nothing, not even a terminator.
  char untouched[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(host_.GetSchema(untouched, 0), 0);
  EXPECT_EQ(untouched[0], '#');
  EXPECT_EQ(host_.GetSchema(nullptr, 100), 0);
}

// The message says why: no path, or the folder that is missing (named once).
TEST_F(PluginExportsTest, PreparationThatCannotStartChangesNothing) {
  char message[1024];
  // Filled with non-zero bytes, so the comparisons below succeed only if the call terminates its
  // message itself.
  std::memset(message, '#', sizeof(message));
  EXPECT_EQ(host_.Prepare(nullptr), 0);
  EXPECT_EQ(host_.TryPrepare(nullptr, message, sizeof(message)), 0);
  EXPECT_STREQ(message, "no reference-data directory given");
  const std::string missingFolder = "the folder /nonexistent/hrg/tables/ is missing";
  EXPECT_EQ(host_.TryPrepare("/nonexistent/hrg/tables/", message, sizeof(message)), 0);
  EXPECT_EQ(message, missingFolder);
  char shortMessage[8];
  EXPECT_EQ(host_.TryPrepare("/nonexistent/hrg/tables/", shortMessage, sizeof(shortMessage)), 0);
  // Eight bytes leave room for seven characters, "the fol", and the terminator.
  EXPECT_EQ(std::string(shortMessage), missingFolder.substr(0, sizeof(shortMessage) - 1));
  // The message is optional: a null buffer of size 0 still yields the plain failure result.
  EXPECT_EQ(host_.TryPrepare("/nonexistent/hrg/tables/", nullptr, 0), 0);
  EXPECT_EQ(host_.Prepare("/nonexistent/hrg/tables/"), 0);
  // Both the schema and a request are tried, since a half-finished preparation might show in only
  // one of them.
  EXPECT_EQ(Schema().text, kEmptySchema);
  const Answer answer = Process(R"({"Group":"EM","Spell":{"Episodes":[{"Id":"e1"}]}})");
  EXPECT_EQ(answer.text, kUnknownModeResponse);
}

}  // namespace
}  // namespace hrg::testing
