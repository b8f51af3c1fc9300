/*
 * Sends request texts through ProcessRequest and compares the exact response text, the returned
 * number and the bytes left in the buffer. Each test registers fake modes whose function fills the
 * spell, so the test controls what there is to write, while the request controls what the mode
 * gets to see. The tests go from requests that never reach a mode, through failing modes and the
 * choice of output items, to the filling of the spell and the limits of the buffer. Expected texts
 * are whole responses, so the order of members is checked as well.
 */
#include "plugin/request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/fakemode.h"
#include "plugin/json.h"
#include "records/datarecord.h"
#include "support/recordhelpers.h"

namespace hrg {
namespace {

using testing::FakeMode;

// This error and the next are filed with the spell but belong to the episode section, which is why
// their Section member is written.
constexpr const char* kUnknownModeError =
    R"({"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
    R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"})";
constexpr const char* kInternalError =
    R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"",)"
    R"("Index":"","Section":"episode"})";

// The result is the response length plus one for the NUL when the response fits, the bare length
// when it was cut, and 0 when nothing was written.
struct Answer {
  int result = 0;
  std::string text;  // the buffer up to its first NUL (or all of it)
  std::vector<char> buffer;
};

Answer Respond(const ModeRegistry& registry, const char* request, uint64_t capacity = 1 << 16) {
  Answer answer;
  // The filler makes untouched bytes visible, so a test can tell an empty response from a buffer
  // that was never written.
  answer.buffer.assign(capacity, '#');
  answer.result = ProcessRequest(registry, request, answer.buffer.data(), capacity);
  // The length is bounded because a refused call leaves no NUL in the buffer.
  answer.text.assign(answer.buffer.data(), strnlen(answer.buffer.data(), capacity));
  return answer;
}

Answer Respond(const ModeRegistry& registry, const std::string& request,
               uint64_t capacity = 1 << 16) {
  return Respond(registry, request.c_str(), capacity);
}

// Brackets only: a depth of 2 gives [[]]. With a depth of a million it tests that nesting does not
// use up the stack.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Writes everything the reader put into the spell, for tests of filling.
std::string Dump(const DataRecord& record) {
  std::string text;
  // Strings come first, then arrays, each in sorted order, so the dump is stable but says nothing
  // about the order of insertion. An empty array shows as name=[]; and a missing one does not
  // show.
  for (const auto& [name, value] : testing::SortedItems(record)) text += name + "=" + value + ";";
  for (const auto& [name, list] : testing::SortedArrayItems(record)) {
    text += name + "=[";
    for (const std::string& element : list) text += element + ",";
    text += "];";
  }
  return text;
}

// RapidJSON's own checks would abort the host; they throw instead, so that
// a mistake on a wrong-typed value ends at the export boundary.
TEST(JsonTest, BrokenRapidJsonPreconditionThrowsInsteadOfAborting) {
  JsonDocument document;
  // The root is a number, so reading it as a string and searching it for a member both break a
  // precondition.
  document.Parse<kJsonParseFlags>("5");
  EXPECT_THROW(document.GetString(), JsonContractError);
  EXPECT_THROW(document.FindMember("Group"), JsonContractError);
}

TEST(ProcessRequestTest, RequestsWithoutAGroupStringAnswerAnEmptyObject) {
  // Empty on purpose: if a group name were found in one of these requests, the answer would be the
  // unknown mode error and not an empty object.
  const ModeRegistry registry;
  struct Case {
    const char* name;
    std::string request;
  } cases[] = {
      {"empty text", ""},
      {"not JSON", "Group"},
      {"unterminated object", R"({"Group":"EM")"},
      {"trailing text", R"({"Group":"EM"} x)"},
      {"root is an array", R"(["Group"])"},
      {"root is a string", R"("Group")"},
      {"no Group", R"({"Spell":{}})"},
      {"Group a number", R"({"Group":1,"Spell":{}})"},
      {"Group null", R"({"Group":null})"},
      {"Group an object", R"({"Group":{"Name":"EM"}})"},
      {"only the first Group counts", R"({"Group":1,"Group":"EM"})"},
      {"Group name with a NUL", R"({"Group\u0000":"EM"})"},
      {"Group only inside the spell", R"({"Spell":{"Group":"EM"}})"},
      {"nested a million deep", Nested(1000000)},
      {"a million unclosed", std::string(1000000, '[')},
  };
  for (const Case& c : cases) {
    const Answer answer = Respond(registry, c.request);
    // Two characters and the NUL.
    EXPECT_EQ(answer.result, 3) << c.name;
    EXPECT_EQ(answer.text, "{}") << c.name;
  }
  const Answer nullRequest = Respond(registry, static_cast<const char*>(nullptr));
  EXPECT_EQ(nullRequest.result, 3);
  EXPECT_EQ(nullRequest.text, "{}");
}

TEST(ProcessRequestTest, UnknownModeListsEveryEpisodeWithoutOutput) {
  FakeMode apc("APC");
  // The episodes below carry an HRG and the mode lists it for output, yet the expected text has
  // none, because no mode is chosen.
  apc.outputEpisodeFields = {"HRG"};
  const ModeRegistry prepared = {{"APC", &apc}};
  const ModeRegistry unprepared;
  // The spell's Id is left out while the episode's Id is kept. The second episode has no Id in the
  // request, so it gets no Id member rather than an empty one.
  const std::string expected = std::string(R"({"Success":false,"Errors":[)") + kUnknownModeError +
                               R"(],"Episodes":[{"Id":"e1","Success":false},{"Success":false}]})";
  struct Case {
    const char* name;
    const ModeRegistry& registry;
    const char* group;
  } cases[] = {
      {"before preparation", unprepared, "APC"},
      {"lower case", prepared, "apc"},
      {"renal by its message name", prepared, "RENAL"},
      {"cut at an escaped NUL", prepared, "AP\\u0000C"},
      {"empty name", prepared, ""},
  };
  for (const Case& c : cases) {
    // An empty registry and a name that is not in it lead to the same response.
    const std::string request = std::string(R"({"Group":")") + c.group +
                                R"(","Spell":{"Id":"s1","HRG":"x","Episodes":[)"
                                R"({"Id":"e1","HRG":"y"},{}]}})";
    const Answer answer = Respond(c.registry, request);
    EXPECT_EQ(answer.text, expected) << c.name;
    EXPECT_EQ(answer.result, static_cast<int>(expected.size()) + 1) << c.name;
  }
}

TEST(ProcessRequestTest, SpellThatIsMissingOrNotAnObjectIsAnEmptySpell) {
  // The mode still runs for an empty spell, and the Success and HRG it sets appear in the
  // response.
  FakeMode em("EM", [](Spell& spell) {
    spell.success = true;
    spell.item("HRG") = "VB01Z";
    return true;
  });
  em.outputSpellFields = {"HRG"};
  const ModeRegistry registry = {{"EM", &em}};
  // Of two Spell members the first one counts, even when it is a number and the second is an
  // object. A name that goes on after Spell with a NUL is a different name. Either way there are
  // no episodes.
  for (const char* spell :
       {"", R"(,"Spell":5)", R"(,"Spell":["Id"])", R"(,"Spell":null)",
        R"(,"Spell":5,"Spell":{"Episodes":[{}]})", R"(,"Spell\u0000":{"Episodes":[{}]})"}) {
    const Answer answer = Respond(registry, std::string(R"({"Group":"EM")") + spell + "}");
    EXPECT_EQ(answer.text, R"({"Success":true,"HRG":"VB01Z","Episodes":[]})") << spell;
  }
}

TEST(ProcessRequestTest, FailingOrThrowingModeAddsTheInternalErrorAfterItsOwn) {
  const auto failing = [](Spell& spell) {
    // Added before the failure, so it has to stay in the response, ahead of the internal error.
    spell.addError(ErrorEntry::Plain("Age", "x", kMsgInvalid, kSectionSpell));
    // The HRG values are set and listed for output, but a failed mode gets none of its items
    // written.
    spell.episodes[0].item("HRG") = "UZ01Z";
    spell.item("HRG") = "UZ01Z";
    return false;
  };
  const auto throwing = [](Spell& spell) -> bool {
    spell.addError(ErrorEntry::Plain("Age", "x", kMsgInvalid, kSectionSpell));
    throw std::runtime_error("mode failed");
  };
  // The Age error has no Section because it is a spell error in the spell's list. The Id of the
  // spell is missing, as it is for an unknown mode.
  const std::string expected = std::string(R"({"Success":false,"Errors":[)") +
                               R"({"Field":"Age","Message":"is invalid","Value":"x","Index":""},)" +
                               kInternalError + R"(],"Episodes":[{"Id":"e1","Success":false}]})";
  // Returning false and throwing must lead to the same text, so both share one expectation.
  for (const FakeMode::Grouping& grouping :
       {FakeMode::Grouping(failing), FakeMode::Grouping(throwing)}) {
    FakeMode mode("EM", grouping);
    mode.outputSpellFields = {"HRG"};
    mode.outputEpisodeFields = {"HRG"};
    const ModeRegistry registry = {{"EM", &mode}};
    const Answer answer =
        Respond(registry, R"({"Group":"EM","Spell":{"Id":"s1","Episodes":[{"Id":"e1"}]}})");
    EXPECT_EQ(answer.text, expected);
  }
}

TEST(ProcessRequestTest, SectionIsWrittenOnlyForErrorsOfTheOtherLevel) {
  FakeMode mode("EM", [](Spell& spell) {
    // Spell and episode each get one error of the other level and one of their own, with the
    // foreign one first.
    spell.addError(ErrorEntry::FreeText("S0", "spell filed as episode", kSectionEpisode));
    spell.addError(ErrorEntry::Plain("S1", "v", kMsgBlank, kSectionSpell));
    // Position 0 is written as "0", which keeps it apart from the empty Index of an error without
    // a position.
    spell.episodes[0].addError(ErrorEntry::AtPosition("E1", "I219", 0, kMsgInvalid, kSectionSpell));
    // E0 is added after E1 and must stay behind it: errors keep their order and are not sorted by
    // field.
    spell.episodes[0].addError(ErrorEntry::Plain("E0", "", kMsgBlank, kSectionEpisode));
    return true;
  });
  const ModeRegistry registry = {{"EM", &mode}};
  const Answer answer = Respond(registry, R"({"Group":"EM","Spell":{"Episodes":[{"Id":"e1"}]}})");
  EXPECT_EQ(
      answer.text,
      R"({"Success":false,"Errors":[)"
      R"({"Field":"S0","Message":"spell filed as episode","Value":"","Index":"","Section":"episode"},)"
      R"({"Field":"S1","Message":"is blank","Value":"v","Index":""}],)"
      R"("Episodes":[{"Id":"e1","Success":false,"Errors":[)"
      R"({"Field":"E1","Message":"is invalid","Value":"I219","Index":"0","Section":"spell"},)"
      R"({"Field":"E0","Message":"is blank","Value":"","Index":""}]}]})");
}

TEST(ProcessRequestTest, ItemsAreWrittenOnlyWhenRegisteredWithTheMatchingKindAndPresent) {
  FakeMode mode("APC", [](Spell& spell) {
    spell.success = true;
    spell.item("HRG") = "FD01A";
    // The output lists name fields without a kind. The response lacks this string and the array
    // under PDiag below, as each is held in the kind that does not match.
    spell.item("Diagnosis") = "a string under an array name";
    spell.arrayItem("PDiag").push_back("an array under a string name");
    spell.item("TraumaHRG") = "VA01Z";
    // Access alone creates the item, so EpiDur is written as an empty string and the UnbundledHRG
    // array as []. SEX is listed too but never accessed, and is left out.
    spell.item("EpiDur");  // accessed only: exists, empty
    spell.arrayItem("UnbundledHRG");
    // A name may hold both kinds: only the registered one is written.
    spell.arrayItem("TraumaHRG").push_back("an array beside a string");
    spell.item("UnbundledHRG") = "a string beside an array";
    Episode& episode = spell.episodes[0];
    // Only the spell and this episode are marked, so the second episode answers with Success
    // false.
    episode.success = true;
    episode.arrayItem("Diagnosis") = {"I219", "E119"};
    episode.item("Diagnosis") = "a string beside an array";
    episode.item("HRG") = "EB10A";
    episode.arrayItem("HRG").push_back("an array beside a string");
    // The episodes' names are looked up once for all episodes: each episode
    // still answers for itself.
    Episode& second = spell.episodes[1];
    second.item("UnbundledHRG") = "a string under an array name";
    second.arrayItem("PDiag").push_back("an array under a string name");
    second.item("EpiDur");
    // Requested as an extra episode item and present, but still not written, because asking for a
    // name does not make it a field.
    second.item("Unregistered") = "not a field";
    return true;
  });
  // The items are written in the order of this list, not in the order in which the mode set them.
  mode.outputSpellFields = {"HRG",    "Diagnosis",    "PDiag", "TraumaHRG",
                            "EpiDur", "UnbundledHRG", "SEX"};
  mode.outputEpisodeFields = {"Diagnosis", "HRG",          "GroupingMethodFlag",
                              "PDiag",     "UnbundledHRG", "EpiDur"};
  const ModeRegistry registry = {{"APC", &mode}};
  // The second episode's HRG comes from the request and not from the mode, and is written all the
  // same. In the extra spell items, the number 7 is passed over and the names after it still
  // count.
  const Answer answer = Respond(registry, R"({"Group":"APC","Spell":{"Id":"s\"1\\\u0001",)"
                                          R"("Episodes":[{"Id":"e1"},{"HRG":"keep"}]},)"
                                          R"("ExtraSpellItems":["HRG",7,"TraumaHRG","Id"],)"
                                          R"("ExtraEpisodeItems":["HRG","Unregistered"]})");
  // Extra items follow the listed ones without a check for repeats, so HRG appears twice in each
  // record and Id twice in the spell. The quote, backslash and control character of the Id come
  // back escaped as they were sent.
  EXPECT_EQ(answer.text,
            R"({"Success":true,"Id":"s\"1\\\u0001","HRG":"FD01A","EpiDur":"","UnbundledHRG":[],)"
            R"("HRG":"FD01A","Id":"s\"1\\\u0001","Episodes":[)"
            R"({"Id":"e1","Success":true,"Diagnosis":["I219","E119"],"HRG":"EB10A","HRG":"EB10A"},)"
            R"({"Success":false,"HRG":"keep","EpiDur":"","HRG":"keep"}]})");
}

TEST(ProcessRequestTest, SpellOutputComesFromTheOutputRecord) {
  struct Case {
    const char* name;
    int target;  // -1 null, 0 the spell, 1 the first episode
    const char* expected;
  } cases[] = {
      {"null", -1, R"({"Success":false,"Episodes":[{"Id":"e1","Success":false}]})"},
      {"the spell", 0,
       R"({"Success":false,"Id":"s1","HRG":"spell","Episodes":[{"Id":"e1","Success":false}]})"},
      {"an episode", 1,
       R"({"Success":false,"Id":"s1","HRG":"episode","Episodes":[{"Id":"e1","Success":false}]})"},
  };
  for (const Case& c : cases) {
    FakeMode mode("EM", [&c](Spell& spell) {
      // The two records hold different values, so the expected text shows which one was read.
      spell.item("HRG") = "spell";
      spell.episodes[0].item("HRG") = "episode";
      // Target 0 changes nothing, so that case shows that the output record is the spell by
      // default. With null, both the HRG and the Id of the spell disappear.
      if (c.target < 0) spell.outputRecord = nullptr;
      // Only the items follow the output record. The Id written is still s1, the spell's own.
      if (c.target > 0) spell.outputRecord = &spell.episodes[0];
      return true;
    });
    mode.outputSpellFields = {"HRG"};
    const ModeRegistry registry = {{"EM", &mode}};
    const Answer answer =
        Respond(registry, R"({"Group":"EM","Spell":{"Id":"s1","Episodes":[{"Id":"e1"}]}})");
    EXPECT_EQ(answer.text, c.expected) << c.name;
  }
}

TEST(ProcessRequestTest, ExtraItemsThatAreNotArraysAreIgnored) {
  // HRG is set but in no output list, so it could reach the response only through the extra items.
  FakeMode mode("EM", [](Spell& spell) {
    spell.item("HRG") = "VB01Z";
    spell.episodes[0].item("HRG") = "VB01Z";
    return true;
  });
  const ModeRegistry registry = {{"EM", &mode}};
  const Answer answer = Respond(registry, R"({"Group":"EM","ExtraSpellItems":"HRG",)"
                                          R"("ExtraEpisodeItems":{"HRG":"HRG"},)"
                                          R"("Spell":{"Episodes":[{}]}})");
  EXPECT_EQ(answer.text, R"({"Success":false,"Episodes":[{"Success":false}]})");
}

TEST(ProcessRequestTest, SpellIsFilledMemberByMemberInDocumentOrder) {
  // Filled from inside the mode, because that is where the spell can be seen after the reader is
  // done and before output is written.
  std::string spellSeen;
  std::vector<std::string> episodesSeen;
  FakeMode mode("EM", [&](Spell& spell) {
    spellSeen = Dump(spell);
    episodesSeen.clear();
    for (const Episode& episode : spell.episodes) episodesSeen.push_back(Dump(episode));
    return true;
  });
  const ModeRegistry registry = {{"EM", &mode}};
  // Names and values end at the first NUL, so two names that differ only after it are one item. In
  // a spell, a name that starts with Episodes is taken as episodes if it is an array and is
  // ignored otherwise. Inside an episode the same name is an ordinary item. An element of the
  // episode array that is not an object still gives an empty episode, so the later ones keep their
  // positions.
  struct Case {
    const char* name;
    const char* spell;
    const char* expectedSpell;
    std::vector<std::string> expectedEpisodes;
  } cases[] = {
      {"later string wins", R"("A":"1","A":"2")", "A=2;", {}},
      {"arrays of one name append", R"("L":["1"],"L":["2","3"])", "L=[1,2,3,];", {}},
      {"string and array of one name", R"("P":"1","P":["2"])", "P=1;P=[2,];", {}},
      {"only string elements", R"("L":["1",2,null,["3"],{"x":"4"},"5"])", "L=[1,5,];", {}},
      {"empty array creates the item", R"("L":[])", "L=[];", {}},
      {"other types ignored", R"("N":1,"B":true,"Z":null,"O":{"x":"1"})", "", {}},
      {"NUL ends a value", R"("A":"B\u0000C","L":["D\u0000E"])", "A=B;L=[D,];", {}},
      {"NUL ends a long value",
       R"("A":"0123456789abcdefXYZ\u0000C")",
       "A=0123456789abcdefXYZ;",
       {}},
      {"NUL ends a name", R"("A\u0000B":"1","A\u0000C":"2")", "A=2;", {}},
      {"episodes anywhere", R"("A":"1","Episodes":[{"E":"2"}],"B":"3")", "A=1;B=3;", {"E=2;"}},
      {"prefix names episodes", R"("EpisodesList":[{"E":"1"}])", "", {"E=1;"}},
      {"two episode members append",
       R"("Episodes":[{"E":"1"}],"Episodes2":[{"E":"2"}])",
       "",
       {"E=1;", "E=2;"}},
      {"shorter name is an item", R"("Episode":["x"],"Epi":"y")", "Epi=y;Episode=[x,];", {}},
      {"NUL inside the prefix", R"("Epi\u0000sodes":["x"])", "Epi=[x,];", {}},
      {"episodes not an array", R"("Episodes":"x","Episodes1":{"E":"1"})", "", {}},
      {"non-object episodes are empty",
       R"("Episodes":["x",3,{"E":"1"},[]])",
       "",
       {"", "", "E=1;", ""}},
      {"episode members follow the item rules",
       R"("Episodes":[{"E":"1","E":"2","L":["a",1],"Episodes":["b"],"N":5}])",
       "",
       {"E=2;Episodes=[b,];L=[a,];"}},
      // Read again from the start by the flat parser: what came before the
      // deep member is there once.
      {"deep nesting inside an item", nullptr, "D=[];L=[1,];", {"E=1;"}},
  };
  for (const Case& c : cases) {
    // The null entry stands for a text too long to write out. D ends up as an empty array because
    // its only element is an array, not a string. A second reading that kept the first one's work
    // would show L=[1,1,] and two episodes.
    const std::string spell =
        c.spell ? c.spell : R"("L":["1"],"Episodes":[{"E":"1"}],"D":)" + Nested(1000000);
    const Answer answer = Respond(registry, R"({"Group":"EM","Spell":{)" + spell + "}}");
    EXPECT_EQ(spellSeen, c.expectedSpell) << c.name;
    EXPECT_EQ(episodesSeen, c.expectedEpisodes) << c.name;
    // Guards the two checks above: if the request were refused with {}, the mode would not run and
    // the dumps would be those of the case before.
    EXPECT_GT(answer.result, 3) << c.name;
  }
}

TEST(ProcessRequestTest, MaxErrorsChangesNothing) {
  // Two errors, so a limit of 0 or 1 that was obeyed would shorten the response.
  FakeMode mode("EM", [](Spell& spell) {
    spell.episodes[0].addError(ErrorEntry::Plain("Age", "", kMsgBlank, kSectionEpisode));
    spell.episodes[0].addError(ErrorEntry::Plain("SEX", "", kMsgBlank, kSectionEpisode));
    return true;
  });
  const ModeRegistry registry = {{"EM", &mode}};
  const std::string spell = R"("Spell":{"Episodes":[{"Id":"e1"}]})";
  const Answer reference = Respond(registry, R"({"Group":"EM",)" + spell + "}");
  // Numbers, strings, an array and null: neither the value nor its type may have an effect, and a
  // wrong type must not get the request refused.
  for (const char* maxErrors : {"0", "1", "-1", R"("0")", R"("x")", "1e99", "[1]", "null"}) {
    const Answer answer = Respond(
        registry, std::string(R"({"Group":"EM","MaxErrors":)") + maxErrors + "," + spell + "}");
    EXPECT_EQ(answer.text, reference.text) << maxErrors;
  }
}

// A response whose length is known, for the buffer rules below.
class BufferRulesTest : public ::testing::Test {
 protected:
  // Empty, so the response is the unknown mode error. The members below are initialised from those
  // above them and must keep this order.
  const ModeRegistry registry_;
  // The long Id is repeated in the response and makes it longer than 256, the smallest capacity
  // accepted, so that a cut can be tested.
  const std::string request_ =
      R"({"Group":"EM","Spell":{"Episodes":[{"Id":")" + std::string(300, 'x') + R"("}]}})";
  const std::string response_ = Respond(registry_, request_).text;
  const uint64_t length_ = response_.size();
};

TEST_F(BufferRulesTest, NullBufferOrCapacityBelow256WritesNothing) {
  EXPECT_EQ(ProcessRequest(registry_, request_.c_str(), nullptr, 4096), 0);
  const Answer small = Respond(registry_, request_.c_str(), 255);
  EXPECT_EQ(small.result, 0);
  // Not even a NUL is written, so a caller must look at the result before it reads the buffer.
  EXPECT_EQ(small.buffer, std::vector<char>(255, '#'));
  // The limit itself is accepted, and it applies to the capacity offered, not to the length of the
  // response.
  EXPECT_EQ(Respond(registry_, "", 256).text, "{}");
}

TEST_F(BufferRulesTest, ResultTellsWhetherTheResponseFitted) {
  // The capacity of 256 below has to be too small for the response, or the last case would not cut
  // anything.
  ASSERT_GT(length_, 300u);
  struct Case {
    const char* name;
    uint64_t capacity;
    uint64_t result;
    std::string text;
  } cases[] = {
      {"room to spare", length_ + 2, length_ + 1, response_},
      {"exact fit", length_ + 1, length_ + 1, response_},
      {"one short", length_, length_, response_.substr(0, length_ - 1)},
      {"cut", 256, length_, response_.substr(0, 255)},
  };
  // For a response of 500 characters, a capacity of 501 holds it with its NUL and gives 501. A
  // capacity of 500 gives 500 and keeps 499 characters, and 256 also gives 500 and keeps 255.
  for (const Case& c : cases) {
    const Answer answer = Respond(registry_, request_.c_str(), c.capacity);
    EXPECT_EQ(static_cast<uint64_t>(answer.result), c.result) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
    // A cut response is terminated too: its last byte of room goes to the NUL, not to the text.
    EXPECT_EQ(answer.buffer[c.text.size()], '\0') << c.name;
  }
}

}  // namespace
}  // namespace hrg
