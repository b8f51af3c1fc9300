// hrg check, group and unpack on table files that are not what they should
// be: each names the file and says what is wrong, and none waits or grows
// without end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "clirun.h"
#include "support/files.h"

namespace hrg::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEmRequest =
    R"({"Group":"EM","Spell":{"Id":"a","Episodes":[{"Id":"1","Age":"45"}]}})"
    "\n";

std::string Unchanged(const std::string& text) { return text; }

// A first record of 17 MiB, beyond the reader's limit of 16 MiB.
std::string LongFirstRecord(const std::string& text) {
  return "HRG6,x,UZ99Z," + std::string(17 << 20, 'T') + "\n" + text;
}

// A last record of 10 MiB: within the limit, but its field needs one block
// of more than 8 MiB.
std::string LongLastList(const std::string& text) {
  return text + "Long," + std::string(10 << 20, 'C') + ",1\n";
}

void Replace(const std::string& path, const std::function<void()>& make) {
  fs::remove(path);
  make();
}

struct BadFileCase {
  const char* name;
  std::function<std::string(const TempDir&)> packed;  // makes the damaged tables
  std::string reason;
  bool unpackRefuses;  // a file that is not a regular file
};

// A FIFO made the tools wait for ever, a link to /dev/zero grew one field
// until memory ran out, a record of any length was read whole.
TEST(TableFilesTest, ToolsNameTheFileAndWhatIsWrongWithIt) {
  const BadFileCase cases[] = {
      {"a FIFO in place of the code lists",
       [](const TempDir& dir) {
         const std::string packed = PackEditedSample(dir, "Lists.csv", Unchanged);
         Replace(packed + "Lists.csv.enc",
                 [&] { ASSERT_EQ(::mkfifo((packed + "Lists.csv.enc").c_str(), 0600), 0); });
         return packed;
       },
       "Lists.csv.enc is a FIFO, not a regular file", true},
      {"a link to /dev/zero in place of the code texts",
       [](const TempDir& dir) {
         const std::string packed = PackEditedSample(dir, "Code.csv", Unchanged);
         Replace(packed + "Code.csv.enc",
                 [&] { fs::create_symlink("/dev/zero", packed + "Code.csv.enc"); });
         return packed;
       },
       "Code.csv.enc is a character device, not a regular file", true},
      {"a record of 17 MiB",
       [](const TempDir& dir) { return PackEditedSample(dir, "Code.csv", LongFirstRecord); },
       "Code.csv.enc is damaged: the record at line 1 is longer than 16 MiB", false},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string packed = c.packed(dir);

    const CliResult check = RunCli({"check", packed});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("UNREADABLE: " + c.reason), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("result: NOT usable"), std::string::npos) << check.out;

    const CliResult group = RunCli({"group", "--refdata", packed, "-q"}, kEmRequest);
    EXPECT_EQ(group.exitCode, 1);
    EXPECT_NE(group.err.find("could not be read: " + c.reason), std::string::npos) << group.err;

    const CliResult unpack = RunCli({"unpack", packed, dir.path() + "plain"});
    EXPECT_EQ(unpack.exitCode, c.unpackRefuses ? 1 : 0) << unpack.err;
    if (c.unpackRefuses) {
      EXPECT_NE(unpack.err.find(c.reason), std::string::npos) << unpack.err;
    }
  }
}

// Running out of memory while loading ended the tool on an uncaught
// std::bad_alloc. The preloaded allocator fails every allocation of 8 MiB or
// more; a 10 MiB code list name needs one.
TEST(TableFilesTest, MemoryRunningOutIsReported) {
  TempDir dir;
  const std::string packed = PackEditedSample(dir, "Lists.csv", LongLastList);
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  // The preloaded library comes before the sanitizer's runtime.
  const std::vector<std::string> environment = {
      std::string("LD_PRELOAD=") + HRG_FAILING_ALLOCATIONS_PATH,
      "HRG_TEST_FAIL_ALLOCATIONS_FROM=" + std::to_string(8 << 20),
      std::string("ASAN_OPTIONS=") + (asanOptions ? asanOptions : "") +
          ":verify_asan_link_order=0"};

  const CliResult check = RunCli({"check", packed}, "", environment);
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("OUT OF MEMORY while loading"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("result: NOT usable"), std::string::npos) << check.out;

  const CliResult group = RunCli({"group", "--refdata", packed, "-q"}, kEmRequest, environment);
  EXPECT_EQ(group.exitCode, 1);
  EXPECT_NE(group.err.find("out of memory during preparation"), std::string::npos) << group.err;

  const CliResult unlimited = RunCli({"check", packed});
  EXPECT_EQ(unlimited.exitCode, 0) << unlimited.out;
}

// The "tables:" part of a check's report: the sizes of what it loaded.
std::string TableSizes(const std::string& report) {
  const size_t begin = report.find("tables:");
  const size_t end = report.find("modes:");
  if (begin == std::string::npos || end == std::string::npos) return report;
  return report.substr(begin, end - begin);
}

std::string DropAge45(const std::string& text) {
  std::string kept = text;
  kept.erase(kept.find("Age,45\n"), 7);
  return kept;
}

std::string ExtraTrigger(const std::string& text) {
  return text + "EM,AEPatGroup,41,Always,VB10Z,extra,Always,\n";
}

// hrg check read the six files by path one after another, so a folder
// switched meanwhile gave sizes that belong to neither release.
TEST(TableFilesTest, CheckReadsOneFolderWhileItIsSwitched) {
  constexpr int kRuns = 30;
  constexpr auto kTimeLimit = std::chrono::seconds(60);
  TempDir firstDir, secondDir, edits;
  const std::string first = PackEditedSample(firstDir, "Code.csv", Unchanged);
  // The second release differs in its first and its fourth file.
  const std::string second = PackEditedSample(secondDir, "TriggerAndRulesToHrg.csv", ExtraTrigger);
  fs::copy_file(
      PackEditedSample(edits, "ValidationLists.csv", DropAge45) + "ValidationLists.csv.enc",
      second + "ValidationLists.csv.enc", fs::copy_options::overwrite_existing);
  const std::string firstSizes = TableSizes(RunCli({"check", first}).out);
  const std::string secondSizes = TableSizes(RunCli({"check", second}).out);
  ASSERT_NE(firstSizes, secondSizes);

  const std::string link = firstDir.path() + "current";
  PointLinkAt(link, first);
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    for (bool toSecond = true; !stop; toSecond = !toSecond) {
      PointLinkAt(link, toSecond ? second : first);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (int run = 0; run < kRuns && std::chrono::steady_clock::now() < deadline; ++run) {
    const CliResult check = RunCli({"check", link});
    const std::string sizes = TableSizes(check.out);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_TRUE(sizes == firstSizes || sizes == secondSizes) << "run " << run << ":\n" << sizes;
  }
  stop = true;
  switcher.join();
}

}  // namespace
}  // namespace hrg::testing
