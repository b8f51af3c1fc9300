// Reference data a host may ship damaged: each case gets a defined outcome of
// the preparation, with no crash, and the plug-in goes on answering requests
// within their buffers, with the tables it was left with.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "damaged/failingallocations.h"
#include "hostile/guardedmemory.h"
#include "hostile/loadedplugin.h"
#include "plugin/preparation.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "support/files.h"
#include "support/tablefixture.h"

namespace hrg::testing {
namespace {

constexpr const char* kModes[] = {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"};
constexpr const char* kRuleListMissing = "InputRules - Rule list missing from list database";
constexpr const char* kTriggerRuleMissing = "ImportTriggers  - Rule missing from table";
constexpr const char* kCombinationRuleMissing = "ImportCombination - Rule missing from table";
constexpr const char* kAllFiles[] = {kValidationListsFile, kCodeListsFile,    kRulesFile,
                                     kTriggersFile,        kCombinationsFile, kCodeTextsFile};
constexpr size_t kAnswerCapacity = 1 << 16;
constexpr size_t kLongLine = 10 * 1000 * 1000;

// A small data set that every loader accepts: a rule with a list, a trigger,
// a combination and a code text.
TableTexts BaseTables() {
  TableTexts texts;
  texts.validationLists = "SEX,1\nSEX,2\n";
  texts.codeLists = "Approach,Y531,1\nSite,Z942,1\nDiagList,I219,1\n";
  texts.rules = "AnyDiag,DataItemInList,Diagnosis,1,1,0,DiagList\nAlways,True,,1,1,0,Default\n";
  texts.triggers += "EM,AEPatGroup,10,Always,VB01Z,,Always,\n";
  texts.combinations += "W371,Always,W381\n";
  texts.codeTexts = "HRG6,x,UZ01Z,Not grouped\n";
  return texts;
}

// Requests for every mode, answered after each preparation.
std::vector<std::string> Probes() {
  std::vector<std::string> probes;
  for (const char* mode : kModes) {
    probes.push_back(std::string("{\"Group\":\"") + mode +
                     "\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"45\","
                     "\"Diagnosis\":[\"I219\"],\"Procedure\":[\"W371\"],\"AEPatGroup\":\"10\","
                     "\"Invest\":[\"01\"],\"Treat\":[\"02\"]}]},\"ExtraEpisodeItems\":[\"HRG\"]}");
  }
  return probes;
}

// The answer to every probe; each must be a complete JSON object written
// within a buffer that ends at a guard page.
std::vector<std::string> Answers(const LoadedPlugin& plugin,
                                 const std::vector<std::string>& probes = Probes()) {
  std::vector<std::string> answers;
  for (const std::string& probe : probes) {
    GuardedMemory request = GuardedMemory::Text(probe);
    GuardedMemory buffer(kAnswerCapacity);
    const int result = plugin.process(0, request.data(), buffer.data(), buffer.size());
    EXPECT_TRUE(buffer.FrontIntact()) << probe;
    EXPECT_GT(result, 0) << probe;
    EXPECT_LT(static_cast<size_t>(result), kAnswerCapacity) << probe;
    std::string answer(buffer.data(), strnlen(buffer.data(), buffer.size()));
    rapidjson::Document document;
    EXPECT_FALSE(document.Parse(answer.c_str()).HasParseError()) << answer;
    answers.push_back(std::move(answer));
  }
  return answers;
}

// What a preparation with the damaged data must do.
enum class Outcome {
  LikeBase,   // the result and the answers of the undamaged data
  Fails,      // 0; the tables and modes of the earlier preparation stay
  Throws,     // LoadError with `message`; the earlier tables and modes stay
  Completes,  // 0 or 1, no exception; every mode still answers
};

struct DamageCase {
  const char* name;
  std::function<void(TableFixtureDir&)> damage;
  Outcome outcome;
  // Fails: the message of CS_TryPrepare; Throws: the LoadError's text.
  const char* message = "";
  // Throws: why files could not be read, which CS_TryPrepare's message
  // gives before the LoadError's text.
  const char* unread = "";
  // Checks the tables that ReferenceData::Load builds from the damaged data.
  std::function<void(const ReferenceData&)> tables = nullptr;
};

std::function<void(TableFixtureDir&)> Rewrite(const char* file, std::string plaintext) {
  return [file, plaintext](TableFixtureDir& dir) { dir.writeTable(file, plaintext); };
}

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

std::vector<DamageCase> Cases() {
  const TableTexts base = BaseTables();
  return {
      {"files not a whole number of blocks",
       [](TableFixtureDir& dir) {
         for (const char* file : kAllFiles)
           dir.writeRaw(file, ReadFile(dir.path() + file) + "\x01\x02\x03");
       },
       Outcome::LikeBase},
      {"last block cut short",
       [](TableFixtureDir& dir) {
         const std::string bytes = ReadFile(dir.path() + kCodeTextsFile);
         dir.writeRaw(kCodeTextsFile, bytes.substr(0, bytes.size() - 5));
       },
       Outcome::Completes},
      {"code lists cut short lose the list a rule names",
       [](TableFixtureDir& dir) {
         const std::string bytes = ReadFile(dir.path() + kCodeListsFile);
         dir.writeRaw(kCodeListsFile, bytes.substr(0, bytes.size() - 13));
       },
       Outcome::Throws, kRuleListMissing},
      {"wrong key",
       [base](TableFixtureDir& dir) {
         TableFixtureDir other(base, "not the key");
         for (const char* file : kAllFiles) dir.writeRaw(file, ReadFile(other.path() + file));
       },
       Outcome::Completes, "", "",
       [](const ReferenceData& data) { EXPECT_EQ(data.findCodeList("Approach"), nullptr); }},
      {"every file empty",
       [](TableFixtureDir& dir) {
         for (const char* file : kAllFiles) dir.writeRaw(file, "");
       },
       Outcome::Completes, "", "",
       [](const ReferenceData& data) {
         EXPECT_TRUE(data.codeLists.empty() && data.rules.empty() && data.triggers.empty());
       }},
      {"code lists empty under rules that name them",
       [](TableFixtureDir& dir) { dir.writeRaw(kCodeListsFile, ""); }, Outcome::Throws,
       kRuleListMissing},
      {"10 MB line at the end of the code lists",
       Rewrite(kCodeListsFile, base.codeLists + "Long," + std::string(kLongLine, 'C') + ",1\n"),
       Outcome::LikeBase, "", "",
       [](const ReferenceData& data) {
         const CodeList* list = data.findCodeList("Long");
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->begin()->first.size(), kLongLine);
       }},
      {"10 MB field without separator ends the code texts",
       Rewrite(kCodeTextsFile, std::string(kLongLine, 'T') + "\n" + base.codeTexts),
       Outcome::Completes, "", "",
       [](const ReferenceData& data) { EXPECT_TRUE(data.codeTexts.empty()); }},
      {"CR line ends spoil the list names of the rules",
       [base](TableFixtureDir& dir) {
         dir.writeTable(kValidationListsFile, WithCrLf(base.validationLists));
         dir.writeTable(kCodeListsFile, WithCrLf(base.codeLists));
         dir.writeTable(kRulesFile, WithCrLf(base.rules));
         dir.writeTable(kTriggersFile, WithCrLf(base.triggers));
         dir.writeTable(kCombinationsFile, WithCrLf(base.combinations));
         dir.writeTable(kCodeTextsFile, WithCrLf(base.codeTexts));
       },
       Outcome::Throws, kRuleListMissing},
      {"header longer than a block",
       Rewrite(kTriggersFile, std::string(5000, 'H') + "\n" + base.triggers), Outcome::Completes},
      {"code texts missing", [](TableFixtureDir& dir) { dir.remove(kCodeTextsFile); },
       Outcome::Fails, "Code.csv.enc is missing"},
      // Without its file the code list table is empty: the rule loader fails.
      {"code lists missing under rules that name them",
       [](TableFixtureDir& dir) { dir.remove(kCodeListsFile); }, Outcome::Throws, kRuleListMissing,
       "Lists.csv.enc is missing"},
      {"a directory in place of a file",
       [](TableFixtureDir& dir) {
         dir.remove(kCodeTextsFile);
         std::filesystem::create_directory(dir.path() + kCodeTextsFile);
       },
       Outcome::Fails, "Code.csv.enc is a directory, not a regular file"},
#if !defined(_WIN32)  // FIFOs and device files are POSIX's
      // A FIFO made the preparation wait for a writer for ever.
      {"a FIFO in place of the code lists",
       [](TableFixtureDir& dir) {
         dir.remove(kCodeListsFile);
         ASSERT_EQ(::mkfifo((dir.path() + kCodeListsFile).c_str(), 0600), 0);
       },
       Outcome::Throws, kRuleListMissing, "Lists.csv.enc is a FIFO, not a regular file"},
      // A link to /dev/zero grew one field until memory ran out.
      {"a link to /dev/zero in place of the code texts",
       [](TableFixtureDir& dir) {
         dir.remove(kCodeTextsFile);
         std::filesystem::create_symlink("/dev/zero", dir.path() + kCodeTextsFile);
       },
       Outcome::Fails, "Code.csv.enc is a character device, not a regular file"},
#endif
      {"17 MiB record at the end of the code lists",
       Rewrite(kCodeListsFile, base.codeLists + "Long," + std::string(17 << 20, 'C') + ",1\n"),
       Outcome::Fails, "Lists.csv.enc is damaged: the record at line 4 is longer than 16 MiB", "",
       [](const ReferenceData& data) {
         EXPECT_NE(data.findCodeList("DiagList"), nullptr) << "the records before it are kept";
         EXPECT_EQ(data.findCodeList("Long"), nullptr);
       }},
      {"trigger naming a missing rule",
       Rewrite(kTriggersFile, base.triggers + "EM,AEPatGroup,11,NoSuchRule,VB02Z,,Always,\n"),
       Outcome::Throws, kTriggerRuleMissing},
      {"trigger gate naming a missing rule",
       Rewrite(kTriggersFile, base.triggers + "EM,AEPatGroup,11,Always,VB02Z,,NoSuchGate,\n"),
       Outcome::Throws, kTriggerRuleMissing},
      {"combination naming a missing rule",
       Rewrite(kCombinationsFile, base.combinations + "W372,NoSuchRule,W382\n"), Outcome::Throws,
       kCombinationRuleMissing},
  };
}

// The sample tables of the source tree, as plain texts.
TableTexts SampleTables() {
  const auto read = [](const char* encipheredName) {
    std::string name(encipheredName);
    name.resize(name.size() - std::string_view(".enc").size());
    return ReadFile(std::string(HRG_SOURCE_DIR) + "/data/sample/" + name);
  };
  TableTexts texts;
  texts.validationLists = read(kValidationListsFile);
  texts.codeLists = read(kCodeListsFile);
  texts.rules = read(kRulesFile);
  texts.triggers = read(kTriggersFile);
  texts.combinations = read(kCombinationsFile);
  texts.codeTexts = read(kCodeTextsFile);
  return texts;
}

struct Prepared {
  int result = 0;
  bool threw = false;
  std::string message;
};

Prepared PrepareThrowing(const LoadedPlugin& plugin, const std::string& path) {
  Prepared prepared;
  try {
    prepared.result = plugin.prepare(path.c_str());
  } catch (const std::runtime_error& error) {
    prepared.threw = true;
    prepared.message = error.what();
  }
  return prepared;
}

Prepared PrepareQuietly(const LoadedPlugin& plugin, const std::string& path) {
  char message[256];
  Prepared prepared;
  prepared.result = plugin.tryPrepare(path.c_str(), message, sizeof message);
  prepared.message = message;
  return prepared;
}

using PrepareFn = std::function<Prepared(const LoadedPlugin&, const std::string&)>;

// A fresh plug-in, prepared with `earlier` first unless it is empty.
std::unique_ptr<LoadedPlugin> PluginAfter(const std::string& earlier) {
  auto plugin = LoadedPlugin::Fresh();
  if (!earlier.empty()) {
    EXPECT_EQ(PrepareThrowing(*plugin, earlier).result, 1);
  }
  return plugin;
}

// What a plug-in with one history of preparations answers before the damaged
// data comes, and what it would do with the undamaged data instead.
struct History {
  const char* name;
  std::string earlier;  // the directory of the earlier preparation; empty: none
  std::vector<std::string> before;
  Prepared base;
  std::vector<std::string> baseAnswers;
};

History Record(const char* name, const std::string& earlier, const std::string& baseDir) {
  History history{name, earlier, {}, {}, {}};
  const auto plugin = PluginAfter(earlier);
  history.before = Answers(*plugin);
  history.base = PrepareThrowing(*plugin, baseDir);
  EXPECT_FALSE(history.base.threw) << history.base.message;
  history.baseAnswers = Answers(*plugin);
  return history;
}

// Prepares a plug-in with `history` with the damaged data, and checks the
// outcome.
void ExpectOutcome(const DamageCase& c, const History& history, const std::string& path,
                   const PrepareFn& prepare, bool throwsAllowed) {
  const auto plugin = PluginAfter(history.earlier);
  const Prepared prepared = prepare(*plugin, path);
  const std::vector<std::string> after = Answers(*plugin);
  switch (c.outcome) {
    case Outcome::LikeBase:
      EXPECT_FALSE(prepared.threw) << prepared.message;
      EXPECT_EQ(prepared.result, history.base.result);
      EXPECT_EQ(after, history.baseAnswers);
      break;
    case Outcome::Fails:
      EXPECT_FALSE(prepared.threw) << prepared.message;
      EXPECT_EQ(prepared.result, 0);
      EXPECT_EQ(prepared.message, throwsAllowed ? "" : c.message);
      EXPECT_EQ(after, history.before);
      break;
    case Outcome::Throws:
      EXPECT_EQ(prepared.result, 0);
      EXPECT_EQ(prepared.threw, throwsAllowed);
      EXPECT_EQ(prepared.message, throwsAllowed || *c.unread == '\0'
                                      ? std::string(c.message)
                                      : std::string(c.unread) + "; " + c.message);
      EXPECT_EQ(after, history.before);
      break;
    case Outcome::Completes:
      EXPECT_FALSE(prepared.threw) << prepared.message;
      EXPECT_TRUE(prepared.result == 0 || prepared.result == 1);
      break;
  }
}

TEST(DamagedDataTest, EveryCaseHasItsDefinedOutcomeThroughBothPreparations) {
  const TableFixtureDir baseDir(BaseTables());
  const TableFixtureDir sampleDir(SampleTables());
  // The damaged data comes as the first preparation, and after the sample
  // data (with which every mode initialises) grouped requests: a failed or
  // partial rebinding must then leave no mode pointing into the sample tables
  // that the new preparation frees.
  const History histories[] = {Record("first preparation", "", baseDir.path()),
                               Record("after the sample data", sampleDir.path(), baseDir.path())};

  for (const DamageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TableFixtureDir dir(BaseTables());
    c.damage(dir);
    if (c.tables) {
      ReferenceData data;
      try {
        data.Load(dir.path());
        c.tables(data);
      } catch (const LoadError& error) {
        ADD_FAILURE() << "LoadError: " << error.what();
      }
    }
    const PrepareFn throwing = PrepareThrowing;
    const PrepareFn quiet = PrepareQuietly;
    for (const auto& [prepare, throws] : {std::pair{throwing, true}, std::pair{quiet, false}}) {
      for (const History& history : histories) {
        SCOPED_TRACE(std::string(throws ? "CS_Prepare, " : "CS_TryPrepare, ") + history.name);
        ExpectOutcome(c, history, dir.path(), prepare, throws);
      }
    }
  }
}

TEST(DamagedDataTest, NullOrUnseparatedPathChangesNothing) {
  const TableFixtureDir baseDir(BaseTables());
  const auto plugin = LoadedPlugin::Fresh();
  PrepareThrowing(*plugin, baseDir.path());
  const std::vector<std::string> before = Answers(*plugin);
  char message[64] = "unchanged";
  EXPECT_EQ(plugin->prepare(nullptr), 0);
  EXPECT_EQ(plugin->tryPrepare(nullptr, message, sizeof message), 0);
  std::string unseparated = baseDir.path();
  unseparated.pop_back();
  EXPECT_EQ(plugin->prepare(unseparated.c_str()), 0);
  EXPECT_EQ(Answers(*plugin), before);
}

// Every HRG that a trigger row assigns (the fifth field) gets another first
// letter, so that every request grouped through a trigger answers otherwise.
std::string RenameTriggerHrgs(const std::string& triggers) {
  std::string result;
  size_t field = 0;
  bool atFieldStart = true;
  for (char c : triggers) {
    if (field == 4 && atFieldStart && c != ',' && c != '\n') c = 'Q';
    atFieldStart = c == ',' || c == '\n';
    if (c == ',') ++field;
    if (c == '\n') field = 0;
    result += c;
  }
  return result;
}

// Probes that the sample data groups, one of them through a trigger.
std::vector<std::string> SampleProbes() {
  std::vector<std::string> probes = Probes();
  probes.push_back(
      "{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"S357\",\"Episodes\":[{\"Id\":\"E0\",\"Age\":\"83\","
      "\"SEX\":\"0\",\"MAINSPEF\":\"300\",\"TRETSPEF\":\"840\",\"FIRSTATT\":\"1\",\"Procedure\":[]}"
      "]},"
      "\"ExtraEpisodeItems\":[\"HRG\"]}");
  return probes;
}

// A second preparation with other data replaces the first: the answers are
// those of a plug-in that only ever saw the second data set, and (under
// AddressSanitizer) nothing reads the freed tables of the first.
TEST(DamagedDataTest, SecondPreparationAnswersWithTheNewData) {
  TableTexts other = SampleTables();
  other.triggers = RenameTriggerHrgs(other.triggers);
  const TableFixtureDir firstDir(SampleTables());
  const TableFixtureDir secondDir(other);
  const std::vector<std::string> probes = SampleProbes();

  const auto onlyFirst = LoadedPlugin::Fresh();
  ASSERT_EQ(onlyFirst->prepare(firstDir.path().c_str()), 1);
  const auto onlySecond = LoadedPlugin::Fresh();
  const int secondResult = onlySecond->prepare(secondDir.path().c_str());
  const std::vector<std::string> expected = Answers(*onlySecond, probes);
  ASSERT_NE(Answers(*onlyFirst, probes), expected) << "the two data sets must answer apart";

  const auto plugin = LoadedPlugin::Fresh();
  plugin->prepare(firstDir.path().c_str());
  Answers(*plugin, probes);
  EXPECT_EQ(plugin->prepare(secondDir.path().c_str()), secondResult);
  EXPECT_EQ(Answers(*plugin, probes), expected);
}

#if !defined(_WIN32)  // hrg.dll links its own allocator, which this binary's operator new does not replace
// Memory running out anywhere in a preparation (reading a table, building
// the lists and rules, initialising a mode) let std::bad_alloc escape to the
// host, which the header told to catch std::runtime_error only. Each of a
// spread of allocations fails in turn: the preparation returns 0 through
// either export, CS_TryPrepare says why, and the plug-in answers exactly as
// before, as a first preparation and after an earlier one.
TEST(DamagedDataTest, MemoryRunningOutAnywhereInPreparationChangesNothing) {
  constexpr uint64_t kPoints = 150;
  TableTexts other = SampleTables();
  other.triggers = RenameTriggerHrgs(other.triggers);
  const TableFixtureDir earlierDir(other);
  const TableFixtureDir sampleDir(SampleTables());
  const char* const path = sampleDir.path().c_str();
  for (const char* earlier : {"", earlierDir.path().c_str()}) {
    SCOPED_TRACE(*earlier ? "after an earlier preparation" : "first preparation");
    uint64_t total = 0;
    {
      const auto counting = PluginAfter(earlier);
      FailAllocation(0);
      ASSERT_EQ(counting->prepare(path), 1);
      total = AllocationsCounted();
    }
    ASSERT_GT(total, 2 * kPoints) << "the plug-in's allocations are not counted";
    const auto plugin = PluginAfter(earlier);
    const std::vector<std::string> before = Answers(*plugin);
    for (uint64_t failing = 1; failing <= total; failing += total / kPoints) {
      SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(total));
      const bool quietly = failing % 2 == 0;
      char message[128] = "unchanged";
      FailAllocation(failing);
      const int result =
          quietly ? plugin->tryPrepare(path, message, sizeof message) : plugin->prepare(path);
      const bool reached = AllocationsCounted() >= failing;
      FailAllocation(0);
      // Allocations made once per process (on the first attempt) are not made
      // again: the last points may lie beyond the end of a later preparation.
      if (!reached) break;
      EXPECT_EQ(result, 0);
      if (quietly) {
        EXPECT_STREQ(message, kOutOfMemoryMessage);
      }
      EXPECT_EQ(Answers(*plugin), before);
    }
  }
}
#endif

// A second release of the sample data: other HRGs from every trigger and no
// valid age of 45 (the age of every probe), so that its first and its fourth
// file each change the answers.
TableTexts OtherRelease() {
  TableTexts texts = SampleTables();
  texts.triggers = RenameTriggerHrgs(texts.triggers);
  const std::string age = "Age,45\n";
  texts.validationLists.erase(texts.validationLists.find(age), age.size());
  return texts;
}

// Windows resolves the folder by its path once, which a switched link
// defeats; the test is POSIX's.
#if !defined(_WIN32)
// The six files were opened one after another by path, so a folder switched
// during a preparation (a release replaced by swapping a symbolic link) was
// accepted with result 1 and a mixture of two releases. Preparing again and
// again while the link swaps between two releases: every preparation
// answers exactly as one of the two.
TEST(DamagedDataTest, FolderSwitchedDuringPreparationGivesOneRelease) {
  constexpr int kPreparations = 200;
  constexpr auto kTimeLimit = std::chrono::seconds(30);
  const TableFixtureDir first(SampleTables());
  const TableFixtureDir second(OtherRelease());
  const std::vector<std::string> probes = SampleProbes();
  const auto answersOf = [&probes](const std::string& path) {
    const auto plugin = LoadedPlugin::Fresh();
    EXPECT_EQ(plugin->prepare(path.c_str()), 1) << path;
    return Answers(*plugin, probes);
  };
  const std::vector<std::string> firstAnswers = answersOf(first.path());
  const std::vector<std::string> secondAnswers = answersOf(second.path());
  {
    TableFixtureDir mixture(OtherRelease());
    mixture.writeTable(kValidationListsFile, SampleTables().validationLists);
    const std::vector<std::string> mixed = answersOf(mixture.path());
    ASSERT_NE(mixed, firstAnswers) << "a mixture must answer apart from both releases";
    ASSERT_NE(mixed, secondAnswers) << "a mixture must answer apart from both releases";
  }

  const std::string link = first.path() + "current";
  PointLinkAt(link, first.path());
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    for (bool toSecond = true; !stop; toSecond = !toSecond) {
      PointLinkAt(link, toSecond ? second.path() : first.path());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto plugin = LoadedPlugin::Fresh();
  const std::string path = link + "/";
  int sawFirst = 0, sawSecond = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (int i = 0; i < kPreparations && std::chrono::steady_clock::now() < deadline; ++i) {
    ASSERT_EQ(plugin->prepare(path.c_str()), 1);
    const std::vector<std::string> answers = Answers(*plugin, probes);
    sawFirst += answers == firstAnswers;
    sawSecond += answers == secondAnswers;
    ASSERT_TRUE(answers == firstAnswers || answers == secondAnswers) << "preparation " << i;
  }
  stop = true;
  switcher.join();
  EXPECT_GT(sawFirst, 0);
  EXPECT_GT(sawSecond, 0);
}
#endif

}  // namespace
}  // namespace hrg::testing
