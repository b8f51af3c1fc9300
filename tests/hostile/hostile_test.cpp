// Requests a careless or malicious host may send: each gets a defined answer,
// and nothing is read past the request's NUL or written outside the buffer
// (both end right before an inaccessible page).

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostile/guardedmemory.h"
#include "hostile/loadedplugin.h"

namespace hrg::testing {
namespace {

// Compared byte for byte with what the plug-in answers, so a change of the wording there has to be
// made here too.
constexpr const char* kUnknownMode =
    "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr const char* kModes[] = {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"};
// 65,536 bytes, the capacity of the cases that name none and the first try of FullAnswer.
constexpr uint64_t kLarge = 1 << 16;
// Deep enough that a parser or destructor using one stack frame per level would be likely to run
// out of stack.
constexpr size_t kDepth = 1000000;
constexpr size_t kHugeString = 100 * 1000 * 1000;
constexpr int kManyEpisodes = 100000;

// How a case's answer is judged.
enum class Expect {
  Declined,    // result 0, buffer untouched
  Exact,       // the response text `expected`, cut to the capacity
  SameAs,      // the answer that the request `expected` gets
  WellFormed,  // a complete JSON object answer
};

using RequestFn = std::function<std::optional<std::string>(const std::string& group)>;

// The cases fill these members by position, so a new member belongs at the end with a default, or
// each entry of Cases() has to be adapted.
struct HostileCase {
  const char* name;
  // Called with the mode's name, so that one case can be sent to each mode.
  RequestFn request;  // nullopt: a null request pointer
  Expect expect;
  // A function and not a string, so that a very long expected text is built only when its case is
  // judged. The test of the prepared plug-in never calls it.
  std::function<std::string()> expected = [] { return std::string(); };
  uint64_t capacity = kLarge;  // as the host claims it
  // Set where the claimed capacity cannot serve as the real size: for capacity 0, where 64 bytes
  // are there to show that none was written, and for claims far too large to map.
  size_t mapped = 0;           // bytes really there before the guard page; 0: capacity
  bool nullBuffer = false;
  RequestFn reference = nullptr;  // SameAs: the request whose answer it must get
};

// A case that must get the answer of `reference`, in every mode.
HostileCase SameAs(const char* name, RequestFn request, RequestFn reference) {
  HostileCase c{name, std::move(request), Expect::SameAs};
  c.reference = std::move(reference);
  return c;
}

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// Takes the episode objects already joined by commas; an empty string gives an empty array. There
// is no white space, because the answer is compared as text.
std::string UnknownModeAnswer(const std::string& episodes) {
  return std::string("{\"Success\":false,\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"") +
         kUnknownMode +
         "\",\"Value\":\"\",\"Index\":\"\",\"Section\":\"episode\"}],\"Episodes\":[" + episodes +
         "]}";
}

// The id goes in without escaping, so it must not hold quotes, backslashes or control characters.
std::string EpisodeAnswer(const std::string& id) {
  return "{\"Id\":\"" + id + "\",\"Success\":false}";
}

// A request of `group` whose spell holds `spellMembers` and the given episodes.
std::string Request(const std::string& group, const std::string& spellMembers,
                    const std::string& episodes = "{\"Id\":\"1\"}") {
  // The comma is added only after existing members, so that an empty spellMembers still gives
  // valid JSON. The given episodes come last, after any Episodes member that spellMembers brings
  // along.
  return "{\"Group\":\"" + group + "\",\"Spell\":{" + spellMembers +
         (spellMembers.empty() ? "" : ",") + "\"Episodes\":[" + episodes + "]}}";
}

// Four episodes, so that the answer is longer than the smallest capacity.
constexpr const char* kBaselineIds[] = {"episode-1", "episode-2", "episode-3", "episode-4"};

std::string Baseline(const std::string& group) {
  std::string episodes;
  for (const char* id : kBaselineIds) {
    episodes += std::string(episodes.empty() ? "" : ",") + "{\"Id\":\"" + id + "\"}";
  }
  return Request(group, "\"Id\":\"S1\"", episodes);
}

std::string BaselineAnswer() {
  std::string episodes;
  for (const char* id : kBaselineIds) {
    episodes += (episodes.empty() ? "" : ",") + EpisodeAnswer(id);
  }
  return UnknownModeAnswer(episodes);
}

// The mode is ignored, so a fixed request names the same group, or none, in the runs of every
// mode. The text is captured by value because the function outlives this call.
RequestFn Fixed(std::string text) {
  return [text](const std::string&) { return std::optional<std::string>(text); };
}

RequestFn WithSpell(std::string members, std::string episodes = "{\"Id\":\"1\"}") {
  return [members, episodes](const std::string& group) {
    return std::optional<std::string>(Request(group, members, episodes));
  };
}

// The members follow a comma, so rootMembers must not be empty; Plain() is the form without them.
RequestFn WithRoot(std::string rootMembers) {
  return [rootMembers](const std::string& group) {
    return std::optional<std::string>(
        "{\"Group\":\"" + group + "\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\"}]}," +
        rootMembers + "}");
  };
}

// A request whose "Group" member has the JSON value `group`.
RequestFn WithGroup(std::string group) {
  // The value is inserted as raw JSON, so a string needs its own quotes. The mode is ignored here
  // too.
  return [group](const std::string&) {
    return std::optional<std::string>("{\"Group\":" + group +
                                      ",\"Spell\":{\"Episodes\":[{\"Id\":\"1\"}]}}");
  };
}

// A request of the mode whose root continues with `spellMember`.
RequestFn WithSpellValue(std::string spellMember) {
  // The argument brings its own leading comma; an empty one leaves the request without a Spell.
  return [spellMember](const std::string& group) {
    return std::optional<std::string>("{\"Group\":\"" + group + "\"" + spellMember + "}");
  };
}

std::function<std::string()> Text(std::string text) {
  return [text] { return text; };
}

// The request of WithRoot without further root members.
RequestFn Plain() {
  // Has to stay the same as the request of WithRoot in all other members, or the SameAs cases
  // would compare answers to different spells.
  return [](const std::string& group) {
    return std::optional<std::string>(
        "{\"Group\":\"" + group + "\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\"}]}}");
  };
}

// Built before main runs, which works because the only constant they read is constexpr and so is
// ready by then.
const std::string kOneEpisode = UnknownModeAnswer(EpisodeAnswer("1"));
const std::string kNoEpisode = UnknownModeAnswer("");

// Gives the episode list of the request or, with answer set, the list expected back. Both count
// the ids in the same order, so they match element by element.
std::string ManyEpisodes(bool answer) {
  std::string text;
  // The longest element is the answer for id 99999, 30 characters and a comma, so 32 each is
  // enough. The 3.2 million bytes also stay well below the 8 MiB capacity of that case.
  text.reserve(kManyEpisodes * 32);
  for (int i = 0; i < kManyEpisodes; ++i) {
    if (i > 0) text += ",";
    const std::string id = std::to_string(i);
    text += answer ? EpisodeAnswer(id) : "{\"Id\":\"" + id + "\"}";
  }
  return text;
}

std::vector<HostileCase> Cases() {
  const std::string g = "EM";  // the unprepared plug-in knows no mode
  const std::string answer = BaselineAnswer();
  // 319 characters, so 320 bytes hold the answer with its NUL. Capacity 256 keeps 255 characters,
  // 319 keeps 318 and 318 keeps 317, and each of these three reports 319.
  const size_t fit = answer.size();
  // The expected texts apply to the unprepared plug-in. Episodes are expected in document order,
  // also across members: A from Episodes, B from EpisodesMore, then C from the second Episodes.
  // The 100 MB Id makes an answer of 100,000,205 characters, of which 65,535 fit, while the result
  // still gives the full length.
  return {
      {"null request", [](const std::string&) { return std::optional<std::string>(); },
       Expect::Exact, Text("{}")},
      {"empty request", Fixed(""), Expect::Exact, Text("{}")},
      {"white space only", Fixed(" \t\n"), Expect::Exact, Text("{}")},
      {"not JSON", Fixed("Group=EM"), Expect::Exact, Text("{}")},
      {"root is a string", Fixed("\"Group\""), Expect::Exact, Text("{}")},
      {"no Group member", Fixed("{\"Spell\":{\"Episodes\":[]}}"), Expect::Exact, Text("{}")},
      {"million nested arrays as the root", Fixed(Repeat('[', kDepth) + Repeat(']', kDepth)),
       Expect::Exact, Text("{}")},
      {"million unclosed arrays", Fixed(Repeat('[', kDepth)), Expect::Exact, Text("{}")},
      {"million nested arrays in an item",
       WithSpell("\"Deep\":" + Repeat('[', kDepth) + Repeat(']', kDepth)), Expect::Exact,
       Text(kOneEpisode)},
      {"million nested objects in an episode",
       WithSpell(
           "", "{\"Id\":\"1\",\"Deep\":" +
                   [] {
                     // A loop, because the opening piece is several characters long and Repeat
                     // takes only one. The innermost value is 0, followed by as many closing
                     // braces as there were openings.
                     std::string deep;
                     for (size_t i = 0; i < kDepth; ++i) deep += "{\"a\":";
                     return deep + "0" + Repeat('}', kDepth);
                   }() +
                   "}"),
       Expect::Exact, Text(kOneEpisode)},
      {"100 MB spell item", WithSpell("\"Big\":\"" + Repeat('x', kHugeString) + "\""),
       Expect::Exact, Text(kOneEpisode)},
      {"100 MB episode Id cut at the capacity",
       WithSpell("", "{\"Id\":\"" + Repeat('7', kHugeString) + "\"}"), Expect::Exact,
       [] { return UnknownModeAnswer(EpisodeAnswer(Repeat('7', kHugeString))); }},
      {"escaped NUL ends a value", WithSpell("", "{\"Id\":\"E1\\u0000hidden\"}"), Expect::Exact,
       Text(UnknownModeAnswer(EpisodeAnswer("E1")))},
      {"escaped NUL ends a member name", WithSpell("", "{\"Id\\u0000tail\":\"E2\"}"), Expect::Exact,
       Text(UnknownModeAnswer(EpisodeAnswer("E2")))},
      {"escaped NUL ends the group", WithGroup("\"EM\\u0000x\""), Expect::Exact, Text(kOneEpisode)},
      {"invalid UTF-8 copied unchanged", WithSpell("", "{\"Id\":\"\xff\xfe\xc0\xaf\xe2\x82\"}"),
       Expect::Exact, Text(UnknownModeAnswer(EpisodeAnswer("\xff\xfe\xc0\xaf\xe2\x82")))},
      {"invalid UTF-8 in a member name", WithSpell("\"\xc3\x28\":\"x\""), Expect::Exact,
       Text(kOneEpisode)},
      {"lone surrogate escape", WithSpell("", "{\"Id\":\"\\ud800\"}"), Expect::Exact, Text("{}")},
      // A "Group" that is not a string is treated like a missing one.
      {"Group a number", WithGroup("5"), Expect::Exact, Text("{}")},
      {"Group null", WithGroup("null"), Expect::Exact, Text("{}")},
      {"Group an array", WithGroup("[\"EM\"]"), Expect::Exact, Text("{}")},
      {"Group an object", WithGroup("{\"EM\":1}"), Expect::Exact, Text("{}")},
      // A "Spell" that is not an object, or "Episodes" that are not an array,
      // are treated as absent; episode elements that are not objects are
      // episodes without items.
      {"Spell missing", WithSpellValue(""), Expect::Exact, Text(kNoEpisode)},
      {"Spell a string", WithSpellValue(",\"Spell\":\"x\""), Expect::Exact, Text(kNoEpisode)},
      {"Spell an array", WithSpellValue(",\"Spell\":[{\"Episodes\":[{\"Id\":\"1\"}]}]"),
       Expect::Exact, Text(kNoEpisode)},
      {"Spell null", WithSpellValue(",\"Spell\":null"), Expect::Exact, Text(kNoEpisode)},
      {"Episodes a string", WithSpellValue(",\"Spell\":{\"Episodes\":\"x\"}"), Expect::Exact,
       Text(kNoEpisode)},
      {"Episodes an object", WithSpellValue(",\"Spell\":{\"Episodes\":{\"Id\":\"1\"}}"),
       Expect::Exact, Text(kNoEpisode)},
      {"Episodes a number", WithSpellValue(",\"Spell\":{\"Episodes\":3}"), Expect::Exact,
       Text(kNoEpisode)},
      {"episode elements of every other type", WithSpell("", "5,\"x\",null,true,[{\"Id\":\"2\"}]"),
       Expect::Exact,
       Text(UnknownModeAnswer(
           "{\"Success\":false},{\"Success\":false},{\"Success\":false},{\"Success\":false},"
           "{\"Success\":false}"))},
      SameAs("ExtraSpellItems a string", WithRoot("\"ExtraSpellItems\":\"HRG\""), Plain()),
      SameAs("ExtraSpellItems of other elements",
             WithRoot("\"ExtraSpellItems\":[5,null,{},[\"HRG\"]]"), Plain()),
      SameAs("ExtraEpisodeItems an object", WithRoot("\"ExtraEpisodeItems\":{\"HRG\":\"HRG\"}"),
             Plain()),
      SameAs("MaxErrors an array", WithRoot("\"MaxErrors\":[1]"), Plain()),
      SameAs("MaxErrors an object", WithRoot("\"MaxErrors\":{}"), Plain()),
      SameAs("MaxErrors null", WithRoot("\"MaxErrors\":null"), Plain()),
      SameAs("MaxErrors a fraction", WithRoot("\"MaxErrors\":1.5"), Plain()),
      SameAs("MaxErrors negative", WithRoot("\"MaxErrors\":-1"), Plain()),
      SameAs("MaxErrors beyond 64 bits", WithRoot("\"MaxErrors\":123456789012345678901234567890"),
             Plain()),
      SameAs("spell items of other types",
             WithSpell("\"Id\":\"S1\",\"Age\":45,\"Sex\":true,\"X\":null,\"Y\":{\"a\":\"b\"},"
                       "\"Diagnosis\":[1,null,{}]"),
             Plain()),
      {"100,000 episodes", WithSpell("", ManyEpisodes(false)), Expect::Exact,
       [] { return UnknownModeAnswer(ManyEpisodes(true)); }, 8 << 20},
      {"duplicate episode Id, the later wins", WithSpell("", "{\"Id\":\"A\",\"Id\":\"B\"}"),
       Expect::Exact, Text(UnknownModeAnswer(EpisodeAnswer("B")))},
      {"two Episodes members are both read",
       WithSpell("\"Episodes\":[{\"Id\":\"A\"}],\"EpisodesMore\":[{\"Id\":\"B\"}]",
                 "{\"Id\":\"C\"}"),
       Expect::Exact,
       Text(UnknownModeAnswer(EpisodeAnswer("A") + "," + EpisodeAnswer("B") + "," +
                              EpisodeAnswer("C")))},
      {"duplicate Group",
       Fixed("{\"Group\":\"EM\",\"Group\":\"APC\",\"Spell\":{\"Episodes\":[{\"Id\":\"1\"}]}}"),
       Expect::Exact, Text(kOneEpisode)},
      {"empty member names", WithSpell("\"\":\"x\",\"\":[\"y\"]", "{\"\":\"z\",\"Id\":\"1\"}"),
       Expect::Exact, Text(kOneEpisode)},
      {"capacity 0", Fixed(Baseline(g)), Expect::Declined, Text(""), 0, 64},
      {"capacity 1", Fixed(Baseline(g)), Expect::Declined, Text(""), 1},
      {"capacity 255", Fixed(Baseline(g)), Expect::Declined, Text(""), 255},
      {"null buffer", Fixed(Baseline(g)), Expect::Declined, Text(""), 4096, 0, true},
      {"capacity 256 cuts the answer", Fixed(Baseline(g)), Expect::Exact, Text(answer), 256},
      {"capacity of the answer and its NUL", Fixed(Baseline(g)), Expect::Exact, Text(answer),
       fit + 1},
      {"capacity of the answer without its NUL", Fixed(Baseline(g)), Expect::Exact, Text(answer),
       fit},
      {"capacity one short of the answer", Fixed(Baseline(g)), Expect::Exact, Text(answer),
       fit - 1},
      {"capacity beyond 32 bits", Fixed(Baseline(g)), Expect::Exact, Text(answer),
       (uint64_t{1} << 32) + 1, kLarge},
      {"largest capacity", Fixed(Baseline(g)), Expect::Exact, Text(answer), UINT64_MAX, kLarge},
  };
}

struct Outcome {
  int result = 0;
  std::string text;  // the buffer up to the first NUL or its end
  bool frontIntact = true;
  bool untouched = false;
};

// Places the request and the buffer each against its own guard page, calls the plug-in once and
// records what it left behind. The capacity passed on is the claimed one, even where fewer bytes
// are mapped.
Outcome Submit(const LoadedPlugin& plugin, const std::optional<std::string>& request,
               uint64_t capacity, size_t mapped, bool nullBuffer) {
  // Stays empty for a null request, so that the plug-in gets a null pointer and not an empty text.
  std::optional<GuardedMemory> text;
  if (request) text.emplace(GuardedMemory::Text(*request));
  // Mapped even when the plug-in is given a null buffer, so that the checks after the call need no
  // special case.
  GuardedMemory buffer(mapped != 0 ? mapped : static_cast<size_t>(capacity));
  Outcome outcome;
  outcome.result = plugin.process(7, text ? text->data() : nullptr,
                                  nullBuffer ? nullptr : buffer.data(), capacity);
  outcome.frontIntact = buffer.FrontIntact();
  outcome.untouched = buffer.Untouched();
  // The smaller of the claim and the real size. With the largest capacity only 65,536 bytes exist,
  // and a read by the claim could run into the guard page.
  const size_t available = std::min<uint64_t>(capacity, buffer.size());
  // Uses strnlen because a declined call leaves the pattern in place, which has no NUL to stop at.
  outcome.text.assign(buffer.data(), strnlen(buffer.data(), available));
  return outcome;
}

// The whole answer to `request`, however long.
std::string FullAnswer(const LoadedPlugin& plugin, const std::optional<std::string>& request) {
  const Outcome first = Submit(plugin, request, kLarge, 0, false);
  // A cut answer reports its full length, which is then at least the capacity, so a smaller result
  // means that the text is whole. An exact 65,536 may be either and is simply asked for again.
  if (static_cast<uint64_t>(first.result) < kLarge) return first.text;
  // One more than the result leaves room for the NUL. This relies on the plug-in giving the same
  // answer to the same request twice.
  return Submit(plugin, request, static_cast<uint64_t>(first.result) + 1, 0, false).text;
}

// The result and buffer content a response of `full` must give at `capacity`.
void ExpectResponse(const Outcome& outcome, const std::string& full, uint64_t capacity) {
  // The result counts the NUL only when the whole text fits: 319 characters give 320 at capacity
  // 320, but 319 at capacity 319, where the text is cut. The capacity must be at least 1, as
  // capacity - 1 would wrap around at 0.
  if (full.size() + 1 <= capacity) {
    EXPECT_EQ(outcome.result, static_cast<int>(full.size() + 1));
    EXPECT_EQ(outcome.text, full);
    return;
  }
  // The length that would have been needed, without the NUL and limited to what an int can hold.
  EXPECT_EQ(outcome.result, static_cast<int>(std::min<uint64_t>(full.size(), INT_MAX)));
  // A text of exactly this length shows that the NUL stands in the last byte of the buffer.
  EXPECT_EQ(outcome.text.size(), capacity - 1);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of up to tens of
  // thousands of characters.
  EXPECT_TRUE(outcome.text == full.substr(0, capacity - 1)) << "cut text differs";
}

// Only for answers that were not cut, since a cut one would not parse. A failed ASSERT leaves this
// helper but not the calling loop, so the remaining cases still run.
void ExpectWellFormed(const Outcome& outcome) {
  ASSERT_GT(outcome.result, 0);
  EXPECT_EQ(outcome.result, static_cast<int>(outcome.text.size() + 1));
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse(outcome.text.c_str()).HasParseError()) << outcome.text;
  ASSERT_TRUE(document.IsObject()) << outcome.text;
  // An empty object is a complete answer too; it is what unreadable requests get.
  if (document.ObjectEmpty()) return;
  // HasMember has to come first, because RapidJSON's operator[] asserts that the member exists.
  EXPECT_TRUE(document.HasMember("Success") && document["Success"].IsBool()) << outcome.text;
  EXPECT_TRUE(document.HasMember("Episodes") && document["Episodes"].IsArray()) << outcome.text;
}

TEST(HostileRequestTest, EveryCaseGetsItsDefinedAnswerWithinTheBuffer) {
  const auto plugin = LoadedPlugin::Fresh();  // unprepared: every mode is unknown
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Submit(*plugin, c.request("EM"), c.capacity, c.mapped, c.nullBuffer);
    EXPECT_TRUE(outcome.frontIntact) << "written before the buffer";
    switch (c.expect) {
      case Expect::Declined:
        EXPECT_EQ(outcome.result, 0);
        EXPECT_TRUE(outcome.untouched);
        break;
      case Expect::Exact:
        ExpectResponse(outcome, c.expected(), c.capacity);
        break;
      case Expect::SameAs:
        // The reference goes to the same plug-in with enough capacity for its whole answer, and is
        // then judged at the capacity of the case.
        ExpectResponse(outcome, FullAnswer(*plugin, c.reference("EM")), c.capacity);
        break;
      case Expect::WellFormed:
        ExpectWellFormed(outcome);
        break;
    }
  }
}

// Gives the directory with a trailing slash, or an empty string when it does not exist, which the
// callers turn into a test failure.
std::string SampleDataDir() {
  const std::filesystem::path dir = std::filesystem::path(HRG_BINARY_DIR) / "data" / "sample";
  return std::filesystem::is_directory(dir) ? dir.string() + "/" : std::string();
}

// The same requests reach every mode of a prepared plug-in: what the modes
// answer is theirs to define; here it must be a complete answer within the
// buffer, or the same cut answer.
TEST(HostileRequestTest, EveryModeAnswersEveryCaseWithinTheBuffer) {
  const auto plugin = LoadedPlugin::Fresh();
  const std::string dataDir = SampleDataDir();
  ASSERT_FALSE(dataDir.empty()) << "the sample data is packed at build time";
  ASSERT_EQ(plugin->prepare(dataDir.c_str()), 1);
  // Built once for all modes, because the list holds several very long strings that are costly to
  // make again.
  const std::vector<HostileCase> cases = Cases();
  for (const char* mode : kModes) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(std::string(mode) + ": " + c.name);
      // Kept, because the last branch below may send the same request a second time.
      const auto request = c.request(mode);
      const Outcome outcome = Submit(*plugin, request, c.capacity, c.mapped, c.nullBuffer);
      EXPECT_TRUE(outcome.frontIntact) << "written before the buffer";
      // The expected texts of the cases are left aside here, as a prepared mode may answer
      // differently. Declined and SameAs still hold for each mode; the others are judged by
      // whether the answer was cut.
      if (c.expect == Expect::Declined) {
        EXPECT_EQ(outcome.result, 0);
        EXPECT_TRUE(outcome.untouched);
      } else if (c.expect == Expect::SameAs) {
        ExpectResponse(outcome, FullAnswer(*plugin, c.reference(mode)), c.capacity);
      } else if (static_cast<uint64_t>(outcome.result) < c.capacity) {
        ExpectWellFormed(outcome);
      } else {
        // A result equal to the capacity can mean a cut answer or one that just fits; comparing
        // with the full answer covers both.
        ExpectResponse(outcome, FullAnswer(*plugin, request), c.capacity);
      }
    }
  }
}

// The schema obeys the same buffer rules at every capacity from 1 up, with no
// minimum: nothing outside the buffer is touched, and a cut document ends in
// a NUL in the buffer's last place.
TEST(HostileRequestTest, SchemaStaysWithinEveryCapacity) {
  const auto plugin = LoadedPlugin::Fresh();
  const std::string dataDir = SampleDataDir();
  ASSERT_FALSE(dataDir.empty()) << "the sample data is packed at build time";
  ASSERT_EQ(plugin->prepare(dataDir.c_str()), 1);
  std::vector<char> whole(1 << 20);
  // The result includes the NUL, hence the minus 1. The 1 MiB buffer must hold the whole schema,
  // because this copy is the measure for all capacities below.
  const int length = plugin->schema(whole.data(), whole.size()) - 1;
  // Also catches a refused call, whose result 0 becomes -1 here.
  ASSERT_GT(length, 0);
  const std::string full(whole.data(), static_cast<size_t>(length));
  const uint64_t total = full.size();
  // The values around total cover the change from cut to whole: total + 1 is the first capacity
  // that holds the text and its NUL. At capacity 1 only the NUL fits, and the result is still the
  // full length.
  for (const uint64_t capacity : {uint64_t{1}, uint64_t{2}, uint64_t{10}, uint64_t{255},
                                  uint64_t{256}, total - 1, total, total + 1, total + 2}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    // A new buffer for each capacity, so that its end always meets the guard page and nothing is
    // left from the round before.
    GuardedMemory buffer(capacity);
    const int result = plugin->schema(buffer.data(), capacity);
    EXPECT_TRUE(buffer.FrontIntact());
    Outcome outcome;
    outcome.result = result;
    outcome.text.assign(buffer.data(), strnlen(buffer.data(), capacity));
    ExpectResponse(outcome, full, capacity);
  }
  // Has 64 real bytes while 0 are claimed, so that a write despite the zero capacity would be
  // seen.
  GuardedMemory untouched(64);
  EXPECT_EQ(plugin->schema(untouched.data(), 0), 0);
  EXPECT_TRUE(untouched.Untouched());
  EXPECT_EQ(plugin->schema(nullptr, 64), 0);
}

}  // namespace
}  // namespace hrg::testing
