// docs/fields.md and docs/errors.md against what the plug-in really has:
// the field tables against the schema, the descriptions against every field
// and item, the error pages against the message catalogue and the free
// texts the modes file.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "clirun.h"
#include "records/errorcatalogue.h"
#include "records/fieldcatalogue.h"

namespace hrg::testing {
namespace {

std::string Doc(const std::string& name) {
  return ReadFile(std::string(HRG_SOURCE_DIR) + "/docs/" + name);
}

// The text between the line that starts with `begin` and the one that
// starts with `end`.
std::string Between(const std::string& text, const std::string& begin, const std::string& end) {
  // The line end in front ties the marker to the start of a line, so the same words within a line
  // do not match. A marker on the very first line of the text would not be found either.
  const size_t start = text.find("\n" + begin);
  if (start == std::string::npos) return {};
  const size_t from = text.find('\n', start + 1) + 1;
  const size_t to = text.find("\n" + end, from);
  // Adding 1 keeps the line end of the last line. In "x\nB\nrow\nE" with the markers B and E, from
  // is 4 and to is 7, which gives "row\n". A missing marker gives an empty text, the same as for
  // begin.
  return to == std::string::npos ? std::string() : text.substr(from, to + 1 - from);
}

// The names of the first column of every table row of `text` ("| `Age` |",
// "| `BCSD`, `ACSD` |").
std::set<std::string> DescribedNames(const std::string& text) {
  std::set<std::string> names;
  // Takes the first cell only, so names mentioned in later columns do not count as described.
  const std::regex row(R"(^\| ([^|]*)\|)", std::regex::multiline);
  // The backticks are required, so a table's heading and the dashes below it add no names.
  const std::regex name("`([A-Za-z0-9_]+)`");
  for (auto rows = std::sregex_iterator(text.begin(), text.end(), row);
       rows != std::sregex_iterator(); ++rows) {
    // Kept in a variable of its own because the inner iterators point into this string and need it
    // to outlive the loop.
    const std::string cell = (*rows)[1];
    for (auto each = std::sregex_iterator(cell.begin(), cell.end(), name);
         each != std::sregex_iterator(); ++each) {
      names.insert((*each)[1]);
    }
  }
  return names;
}

// The tables between the two markers must equal the tool's output to the character, blanks and
// line ends included.
TEST(FieldsDoc, TablesAreTheSchemas) {
  const CliResult run = RunCli({"schema", "--markdown"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Without this, an empty output would equal the empty text that Between gives for missing
  // markers, and the test would pass.
  ASSERT_FALSE(run.out.empty());
  const std::string tables =
      Between(Doc("fields.md"), "<!-- BEGIN: generated", "<!-- END: generated");
  EXPECT_EQ(tables, run.out) << "refresh them: scripts/update-fields-doc.sh build";
}

// Compares in both directions: fields in the schema must have a description, and the items of the
// plug-in must be found either in the schema or in the table of extra items, but not in both.
TEST(FieldsDoc, EveryFieldIsDescribed) {
  const CliResult run = RunCli({"schema"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  rapidjson::Document schema;
  schema.Parse(run.out.c_str());
  ASSERT_TRUE(schema.IsObject());
  const std::string doc = Doc("fields.md");
  const std::set<std::string> inputs = DescribedNames(
      Between(doc, "## What each input field holds", "## What each output field holds"));
  const std::set<std::string> outputs = DescribedNames(
      Between(doc, "## What each output field holds", "`GroupingMethodFlag` values"));
  const std::set<std::string> extras =
      DescribedNames(Between(doc, "## Extra items a host may ask for", "A name that is no item"));
  std::set<std::string> written;  // every item name a response can carry
  for (const rapidjson::Value& mode : schema["SpellEpisode"]["Modes"].GetArray()) {
    for (const char* list :
         {"InputSpellFields", "InputEpisodeFields", "OutputSpellFields", "OutputEpisodeFields"}) {
      // The list's name decides which section of the page must describe the field, so a name used
      // for input and output needs a row in both.
      const bool input = std::string(list).starts_with("Input");
      for (const rapidjson::Value& field : mode[list].GetArray()) {
        const std::string name = field["Name"].GetString();
        SCOPED_TRACE(std::string(mode["Name"].GetString()) + " " + list + " " + name);
        EXPECT_EQ((input ? inputs : outputs).count(name), 1u) << "not described";
        // A schema field that is no item still needs its description but is left out here, since
        // it would upset the count at the end.
        if (FieldTypeOf(name) != FieldType::None) written.insert(name);
      }
    }
  }
  for (const std::string& extra : extras) {
    SCOPED_TRACE(extra);
    EXPECT_NE(FieldTypeOf(extra), FieldType::None) << "not an item of the plug-in";
    // Checked before the insert below, which would otherwise make the name look as if it came from
    // a mode.
    EXPECT_EQ(written.count(extra), 0u) << "in a mode's lists: describe it there";
    written.insert(extra);
  }
  // The set holds a name once however many modes list it, so its size can be compared with the
  // number of registered items.
  EXPECT_EQ(written.size(), RegisteredFieldCount()) << "an item is in neither the schema nor the "
                                                       "table of extra items";
}

// A string constant of the source files: `name = "text"` (texts split over
// lines joined), by file.
std::map<std::string, std::map<std::string, std::string>> SourceConstants(
    const std::vector<std::filesystem::path>& files) {
  std::map<std::string, std::map<std::string, std::string>> constants;
  // Matches a name starting with k, then one or more string literals side by side up to the
  // semicolon. The inner group steps over escaped characters, so an escaped quote does not end a
  // literal.
  const std::regex definition(R"re((k\w+)\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);)re");
  const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
  for (const auto& file : files) {
    const std::string text = ReadFile(file.string());
    for (auto each = std::sregex_iterator(text.begin(), text.end(), definition);
         each != std::sregex_iterator(); ++each) {
      const std::string literal = (*each)[2];
      std::string joined;
      for (auto part = std::sregex_iterator(literal.begin(), literal.end(), piece);
           part != std::sregex_iterator(); ++part) {
        // Pieces are joined without anything between them, as the compiler does: "ab" "cd" gives
        // abcd. Escapes stay as they are written in the source.
        joined += (*part)[1];
      }
      // Kept by file, because two files may use one name for different texts.
      constants[file.string()][(*each)[1]] = joined;
    }
  }
  return constants;
}

// Every free text filed in src/: the text argument of each
// ErrorEntry::FreeText and FailNotInitialised call that names a constant,
// found in the same file or else in a header.
std::set<std::string> FiledFreeTexts() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(HRG_SOURCE_DIR) + "/src")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".cpp" || extension == ".h") files.push_back(entry.path());
  }
  // Collected from all files before any call is looked at, since a call may name a constant of a
  // header that comes later in the list.
  const auto constants = SourceConstants(files);
  // The first argument of FreeText may hold no comma or parenthesis, that of FailNotInitialised
  // must be a single word. Namespaces before the constant are skipped, so FreeText(id,
  // texts::kName) gives kName.
  const std::regex call(
      R"((?:FreeText\(\s*[^,()]+|FailNotInitialised\(\s*\w+),\s*(?:\w+::)*(k\w+))");
  std::set<std::string> texts;
  for (const auto& file : files) {
    const std::string text = ReadFile(file.string());
    for (auto each = std::sregex_iterator(text.begin(), text.end(), call);
         each != std::sregex_iterator(); ++each) {
      const std::string name = (*each)[1];
      std::string found;
      const auto own = constants.find(file.string());
      // The calling file's own constant wins over one of the same name in a header.
      if (own != constants.end() && own->second.count(name) > 0) found = own->second.at(name);
      for (const auto& [other, named] : constants) {
        // The check for an empty text stops at the first header that has the name, in the order of
        // the paths.
        if (found.empty() && other.ends_with(".h") && named.count(name) > 0) found = named.at(name);
      }
      // A name without a text is reported here, so that a call does not silently drop out of the
      // comparison with the page.
      EXPECT_FALSE(found.empty()) << name << " in " << file << ": its text was not found";
      if (!found.empty()) texts.insert(found);
    }
  }
  return texts;
}

TEST(ErrorsDoc, ListsEveryMessageThePluginCanFile) {
  const std::string doc = Doc("errors.md");
  for (int id = kMsgBlank; id < kMessageCount; ++id) {
    // The text must fill a whole table cell, backticks included, so a longer message that contains
    // it does not count.
    const std::string text(MessageText(id));
    EXPECT_NE(doc.find("| `" + text + "` |"), std::string::npos)
        << "message " << id << ": " << text;
  }
  const std::set<std::string> freeTexts = FiledFreeTexts();
  // Guards the loop below, which would pass without checking anything if the pattern stopped
  // matching the calls. Equal texts count once.
  EXPECT_GE(freeTexts.size(), 11u);
  for (const std::string& text : freeTexts) {
    EXPECT_NE(doc.find("| `" + text + "` |"), std::string::npos) << text;
  }
}

// Holds the wording exactly, odd spellings included: changing "initalised" or "chaper" in a
// constant makes this test fail.
TEST(ErrorsDoc, TypoLikeTextsStayAsTheyAre) {
  EXPECT_EQ(MessageText(kMsgUz02PoorlyCodedPrimaryDiagnosis),
            "UZ02 - Poorly Coded Primary Diagnosis");
  EXPECT_EQ(MessageText(kMsgUz06PoorlyCodedProcedure),
            "UZ06 - Poorly coded procedure for Casemix grouping purposes");
  EXPECT_TRUE(MessageText(kMsgUz15BurnsUnspecified).ends_with(" surface area(TBSA) code"));
  EXPECT_EQ(MessageText(kMsgInconsistentInSpell), "is inconsistent in spell");
  const std::set<std::string> freeTexts = FiledFreeTexts();
  for (const char* text :
       {"NAC Processor has not been initalised", "Renal Processor has not been initalised",
        "Global exception grouped to chaper U",
        "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL"}) {
    EXPECT_EQ(freeTexts.count(text), 1u) << text;
  }
}

}  // namespace
}  // namespace hrg::testing
