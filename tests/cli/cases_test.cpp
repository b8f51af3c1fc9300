// Turning a JSON Lines line into the request the plug-in is given.
#include "cases.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace hrg::cli {
namespace {

// CompleteCase works in place on a Case that holds only its line number and raw text. The default
// 3 is the number the expected messages start with.
Case Completed(const std::string& line, const std::string& mode, long lineNumber = 3) {
  Case pending;
  pending.line = lineNumber;
  pending.rawLine = line;
  CompleteCase(pending, mode);
  return pending;
}

TEST(CompleteCase, KeepsTheLineAndFindsTheSpellId) {
  // Only an "Id" directly inside the first "Spell" counts, and the first one there decides: 5
  // followed by "late" gives no id, as does "Spell":"x" followed by an object.
  const struct {
    const char* line;
    const char* spellId;
  } cases[] = {
      {R"({"Group":"EM","Spell":{"Id":"a"}})", "a"},
      {R"({"Group":"EM","Spell":{"Id":"a\"b\u00e9"}})", "a\"b\xC3\xA9"},
      {R"({"Group":"EM","Spell":{"Episodes":[{"Id":"e1"}],"Id":"s"}})", "s"},
      {R"({"Group":"EM","Other":{"Id":"x"},"Spell":{"Id":"y"}})", "y"},
      {R"({"Group":"EM","Spell":{"Id":5,"Id":"late"}})", ""},
      {R"({"Spell":"x","Group":"EM","Spell":{"Id":"later"}})", ""},
      {R"({"Group":"EM","Spell":{"Detail":{"Id":"deep"}}})", ""},
      // Read again from the start once a number shows the line is not plain.
      {R"({"Spell":{"Id":"a"},"Count":1,"Group":"EM"})", "a"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.line);
    const Case done = Completed(each.line, "");
    EXPECT_EQ(done.inputError, "");
    EXPECT_EQ(done.request, each.line) << "the request is the line as it was read";
    EXPECT_EQ(done.spellId, each.spellId);
  }
}

TEST(CompleteCase, ReportsLinesThatAreNoRequest) {
  const struct {
    const char* line;
    const char* mode;
    const char* error;
  } cases[] = {
      {R"({"Group":"EM","Spell":)", "", "line 3: not valid JSON: Invalid value. (offset 22)"},
      {R"({"Group":"EM"} x)", "",
       "line 3: not valid JSON: The document root must not be followed by other values. (offset "
       "15)"},
      {R"([{"Group":"EM"}])", "EM", "line 3: a request must be a JSON object"},
      {R"({"Spell":{"Id":"a"}})", "", "line 3: the request names no \"Group\" (give --mode)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.line);
    const Case done = Completed(each.line, each.mode);
    EXPECT_EQ(done.inputError, each.error);
    EXPECT_EQ(done.request, "");
  }
}

TEST(CompleteCase, GivesTheModeToARequestThatNamesNoGroup) {
  const Case done = Completed(R"({"Spell":{"Id":"a","Episodes":[]}})", "NAC");
  ASSERT_EQ(done.inputError, "");
  EXPECT_EQ(done.spellId, "a");
  // Parsed instead of compared as text, so the test does not depend on where the added Group
  // stands.
  rapidjson::Document request;
  request.Parse(done.request.c_str());
  ASSERT_TRUE(request.IsObject()) << done.request;
  EXPECT_STREQ(request["Group"].GetString(), "NAC");
  EXPECT_STREQ(request["Spell"]["Id"].GetString(), "a");

  // A Group in the line wins over the mode, and the text stays as it was read.
  const Case named = Completed(R"({"Group":"EM","Spell":{"Id":"a"}})", "NAC");
  EXPECT_EQ(named.request, R"({"Group":"EM","Spell":{"Id":"a"}})");
}

}  // namespace
}  // namespace hrg::cli
