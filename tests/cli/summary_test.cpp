// The batch summary's reading of responses: what each kind of member adds.
#include "summary.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace hrg::cli {
namespace {

// Copies the tally into an ordered map, so that one EXPECT_EQ compares all its counts and prints
// them on failure. Counts are added with +=, so a text that the tally handed out twice would be
// summed here and not noticed.
std::map<std::string, long> Sorted(const Tally& tally) {
  std::map<std::string, long> sorted;
  tally.ForEach(
      [&sorted](std::string_view text, long count) { sorted[std::string(text)] += count; });
  return sorted;
}

// One response and what a fresh summary must hold after reading it. The size of spellHrgs also
// serves as the expected spellsWithHrg, so a case can name at most one spell HRG, with a count of
// 1.
struct ResponseCase {
  const char* name;
  const char* response;
  long successful;
  long episodes;
  long grouped;
  long ungrouped;
  std::map<std::string, long> spellHrgs;
  std::map<std::string, long> episodeHrgs;
  // Keyed by message. The key "" collects the errors that have no string as their Message, and
  // elements of Errors that are not objects: four of the six in the case on messages.
  std::map<std::string, long> errors;
};

TEST(BatchSummary, CountsTheMembersOfAResponse) {
  // In the first case the three episodes hold AB01Z, UZ01Z and "": all three count as episodes,
  // the first as grouped, the second as ungrouped and the last as neither. Where a name is
  // repeated, the later member is ignored even if it is the only one of the expected value, as
  // with the second Success.
  const ResponseCase cases[] = {
      {"a whole response",
       R"({"Success":true,"HRG":"AA01A","Errors":[],"Episodes":[
           {"HRG":"AB01Z","Errors":[{"Field":"x","Message":"m1"}]},{"HRG":"UZ01Z"},{"HRG":""}]})",
       1,
       3,
       1,
       1,
       {{"AA01A", 1}},
       {{"AB01Z", 1}, {"UZ01Z", 1}},
       {{"m1", 1}}},
      {"not JSON", R"({"Success":true,"HRG":"AA01A")", 0, 0, 0, 0, {}, {}, {}},
      {"not an object", R"([{"Success":true,"HRG":"AA01A"}])", 0, 0, 0, 0, {}, {}, {}},
      {"trailing text", R"({"HRG":"AA01A"} {"HRG":"AA01A"})", 0, 0, 0, 0, {}, {}, {}},
      {"errors without a message that is a string",
       R"({"Errors":[{"Message":5},"text",{"Field":"a"},{"Message":{"x":"y"}},
           {"Message":"m","Message":"n"},{"Message":"a\"b"}]})",
       0,
       0,
       0,
       0,
       {},
       {},
       {{"", 4}, {"m", 1}, {"a\"b", 1}}},
      {"only the first member of a name counts",
       R"({"Success":false,"Success":true,"HRG":"A","HRG":"B",
           "Episodes":[{"HRG":"C","HRG":"D"}],"Episodes":[{"HRG":"E"}]})",
       0,
       1,
       1,
       0,
       {{"A", 1}},
       {{"C", 1}},
       {}},
      {"episodes that are not objects, members of the wrong kind",
       R"({"Success":"yes","HRG":7,"Episodes":[1,[{"HRG":"X"}],null,{"HRG":5,"Errors":{"Message":"no"}}]})",
       0,
       4,
       0,
       0,
       {},
       {},
       {}},
      {"members below the places that count",
       R"({"Other":{"HRG":"X","Errors":[{"Message":"m"}]},"Episodes":[{"Spell":{"HRG":"Y"}}],
           "Errors":[{"Detail":{"Message":"deep"}}]})",
       0,
       1,
       0,
       0,
       {},
       {},
       {{"", 1}}},
      {"an empty spell HRG counts, an empty episode HRG does not",
       R"({"HRG":"","Episodes":[{"HRG":""}]})",
       0,
       1,
       0,
       0,
       {{"", 1}},
       {},
       {}},
  };
  for (const ResponseCase& each : cases) {
    SCOPED_TRACE(each.name);
    BatchSummary summary;
    summary.AddResponse(each.response);
    // Holds for the rejected texts too: a response that cannot be read is still a case, but adds
    // to none of the other counts.
    EXPECT_EQ(summary.cases, 1);
    EXPECT_EQ(summary.successfulCases, each.successful);
    EXPECT_EQ(summary.episodes, each.episodes);
    EXPECT_EQ(summary.groupedEpisodes, each.grouped);
    EXPECT_EQ(summary.ungroupedEpisodes, each.ungrouped);
    EXPECT_EQ(Sorted(summary.spellHrgs), each.spellHrgs);
    EXPECT_EQ(summary.spellsWithHrg, static_cast<long>(each.spellHrgs.size()));
    EXPECT_EQ(Sorted(summary.episodeHrgs), each.episodeHrgs);
    EXPECT_EQ(Sorted(summary.errorsByMessage), each.errors);
  }
}

// The key is built from Field, Value and Message, whatever their order in the error. An empty,
// absent or non-string Value drops the quoted part, and a Field that is not a string leaves only
// ": m". Errors of the spell and of its episodes go into the same tally.
TEST(BatchSummary, CountsErrorsByFieldAndValueAndInvalidCodesWithADot) {
  BatchSummary summary;
  summary.AddResponse(
      R"({"Success":false,"Errors":[{"Field":"SPELL","Message":"Zero episode spell","Value":"",
          "Index":""}],"Episodes":[{"Errors":[
          {"Field":"Diagnosis","Message":"is invalid","Value":"I21.9","Index":"0"},
          {"Value":"I21.9","Message":"is invalid","Field":"Diagnosis","Field":"x"},
          {"Field":"Procedure","Message":"is invalid","Value":"W37.1"},
          {"Field":"Age","Message":"is invalid","Value":"7.5"},
          {"Field":"Diagnosis","Message":"is blank"},
          {"Field":5,"Message":"m","Value":["v"]}]}]})");
  // Adds its own text, "unusable input", to the tally that the errors of responses go into.
  summary.AddUnusable();
  EXPECT_EQ(Sorted(summary.errorsByFieldValue),
            (std::map<std::string, long>{{"SPELL: Zero episode spell", 1},
                                         {"Diagnosis 'I21.9': is invalid", 2},
                                         {"Procedure 'W37.1': is invalid", 1},
                                         {"Age '7.5': is invalid", 1},
                                         {"Diagnosis: is blank", 1},
                                         {": m", 1},
                                         {"unusable input", 1}}));
  // I21.9 twice and W37.1 once make 3.
  EXPECT_EQ(summary.dottedCodes, 3);  // not the age
  // W37.1 comes later in the response and must not replace the example.
  EXPECT_EQ(summary.dottedExample, "I21.9");
}

TEST(BatchSummary, PrintsWhatTheInputHeldThatThePluginReadsAsBlankOrDoesNotKnow) {
  BatchSummary summary, other;
  summary.jsonNumbers.Add("Age", 12);
  other.jsonNumbers.Add("Age");
  other.jsonNumbers.Add("Invest");
  summary.unknownModes.Add("RENAL", 3);
  other.unknownModes.Add("apc");
  other.unknownModes.Add("XYZ");
  other.trimmedCells = 4;
  // Must add counts of the same text and keep those found on one side only: Age becomes 12 + 1 =
  // 13, while Invest and the trimmed cells come from the other summary alone.
  summary.Merge(other);
  const SummaryContext context{{"APC", "EM", "NRD"}, false};
  std::ostringstream text;
  PrintSummary(text, summary, 1.0, context);
  // Each entry is searched for as one piece, so an entry of several lines also fixes their order.
  // Modes come by falling count, then by text in byte order, which puts "XYZ" before "apc".
  for (const char* line : {
           "CSV cells trimmed of the blanks around them: 4\n",
           "Age: 13 values were JSON numbers, read as blank; use --coerce-numbers\n"
           "Invest: 1 value was a JSON number, read as blank; use --coerce-numbers\n",
           "requests naming a mode the plug-in does not have (its modes: APC, EM, NRD):\n"
           "         3  \"RENAL\" (the mode is \"NRD\")\n"
           "         1  \"XYZ\"\n"
           "         1  \"apc\" (the mode is \"APC\")\n",
       }) {
    EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
  }
  std::ostringstream coerced;
  // The same summary with the flag for coerced numbers set: the count stays 13 and only the
  // wording changes.
  PrintSummary(coerced, summary, 1.0, SummaryContext{{}, true});
  EXPECT_NE(coerced.str().find("Age: 13 values were JSON numbers, given to the plug-in as its "
                               "text (--coerce-numbers)\n"),
            std::string::npos)
      << coerced.str();
}

TEST(BatchSummary, AResponseCutShortAddsNothingToTheNextOne) {
  BatchSummary summary;
  // Breaks off after the comma, when Success, the spell HRG and one episode have already gone by.
  // All of them must be dropped, and its UZ01Z would show as a second one below.
  summary.AddResponse(R"({"Success":true,"HRG":"UZ01Z","Episodes":[{"HRG":"AB01Z"},)");
  // The length is given because a view made from the bare literal would end at the zero byte and
  // leave a valid response. The 17 bytes are the 15 of the object, the zero byte and the brace
  // after it.
  summary.AddResponse(std::string_view("{\"HRG\":\"AA01A\"}\0{", 17));
  summary.AddResponse(R"({"Success":true,"HRG":"UZ01Z","Episodes":[{"HRG":"UZ01Z"}]})");
  EXPECT_EQ(summary.cases, 3);
  EXPECT_EQ(summary.successfulCases, 1);
  EXPECT_EQ(summary.ungroupedSpells, 1);
  EXPECT_EQ(Sorted(summary.spellHrgs), (std::map<std::string, long>{{"UZ01Z", 1}}));
  EXPECT_EQ(Sorted(summary.episodeHrgs), (std::map<std::string, long>{{"UZ01Z", 1}}));
  EXPECT_EQ(summary.episodes, 1);
  EXPECT_EQ(summary.ungroupedEpisodes, 1);
}

}  // namespace
}  // namespace hrg::cli
