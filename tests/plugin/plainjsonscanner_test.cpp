/*
 * Checks PlainJsonScanner against RapidJSON by comparing the handler calls both make for the same
 * text. A Recorder turns each call into a string, Scan and LibraryReads each feed one from their
 * own padded copy of the text, and the two lists must match. The scanner may decline a text, so
 * agreement is required only when it reports Read. Fixed texts cover what it must read and what it
 * must give up on, and randomly damaged requests search for disagreements in between.
 */
#include "plugin/plainjsonscanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "plugin/json.h"

namespace hrg {
namespace {

// Writes down every call, and returns false at call number `stopAt`.
class Recorder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Recorder> {
 public:
  // The default is a count that calls never reaches, so such a recorder never stops the reader.
  explicit Recorder(size_t stopAt = SIZE_MAX) : stopAt_(stopAt) {}

  // The base handler sends the events not overridden here, such as numbers, to this one, so they
  // are still counted.
  bool Default() { return Note("value"); }
  bool Bool(bool value) { return Note(value ? "true" : "false"); }
  bool Null() { return Note("null"); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Note("S:" + std::string(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return Note("K:" + std::string(text, length));
  }
  bool StartObject() { return Note("{"); }
  // The count is part of the note, so a reader that reports a wrong number of members fails the
  // comparison even when the members themselves agree.
  bool EndObject(rapidjson::SizeType members) { return Note("}" + std::to_string(members)); }
  bool StartArray() { return Note("["); }
  bool EndArray(rapidjson::SizeType elements) { return Note("]" + std::to_string(elements)); }

  std::vector<std::string> calls;

 private:
  bool Note(std::string call) {
    // The call is stored before the limit is tested, so the refused call is in the list too: with
    // stopAt 1 the first call is noted, 1 < 1 is false, and calls holds one entry.
    calls.push_back(std::move(call));
    return calls.size() < stopAt_;
  }
  size_t stopAt_;
};

// The text with the zeroed bytes the scanner reads past its end.
std::vector<char> Padded(const std::string& text) {
  std::vector<char> bytes(text.begin(), text.end());
  // One byte for the terminating NUL, then kPadding more, which resize fills with zeros.
  bytes.resize(text.size() + 1 + PlainJsonScanner::kPadding, '\0');
  return bytes;
}

PlainJsonScanner::Result Scan(const std::string& text, Recorder& recorder) {
  // The buffer dies on return, which is harmless because the recorder copies the text of each
  // call.
  const std::vector<char> bytes = Padded(text);
  return PlainJsonScanner::Scan(bytes.data(), recorder);
}

// RapidJSON's reader with the request reader's flags, in place as it reads.
bool LibraryReads(const std::string& text, Recorder& recorder) {
  // In-place parsing writes decoded text back into its input, so the reader needs a copy that
  // nothing else uses.
  std::vector<char> bytes = Padded(text);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
  rapidjson::InsituStringStream stream(bytes.data());
  reader.Parse<kJsonParseFlags | rapidjson::kParseInsituFlag>(stream, recorder);
  return !reader.HasParseError();
}

// What the scanner reads through, RapidJSON accepts with the same calls.
void ExpectSameAsLibrary(const std::string& text) {
  Recorder scanned;
  // Giving up is a valid answer for a damaged text and ends the check, so only a text read to its
  // end is compared.
  if (Scan(text, scanned) != PlainJsonScanner::Result::Read) return;
  Recorder library;
  ASSERT_TRUE(LibraryReads(text, library)) << text;
  EXPECT_EQ(scanned.calls, library.calls) << text;
}

// Contains no number and no escape, since either would make the scanner give up.
const char kRequest[] =
    R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Age":"25","SEX":"1",)"
    R"("Diagnosis":["R688","J181"],"Procedure":["Q897","Y531","Z942"]},)"
    R"({"Age":"25","Diagnosis":["A0009999"],"Procedure":[],"Flags":[true,false,null]}]},)"
    R"("ExtraEpisodeItems":["PBC"]})";

TEST(PlainJsonScannerTest, PlainTextsAreReadAsTheLibraryReadsThem) {
  // 37 is four steps of eight and a rest of five, so both a name and a value run over several
  // steps and end inside one.
  const std::string longName(37, 'n');
  const std::vector<std::string> texts = {
      kRequest,
      "{}",
      "[]",
      R"("root string")",
      " \t\r\n{ \"a\" : [ \"b\" , \"\" ] , \"c\" : { } } \n",
      R"({"":""})",
      // Strings of every length around the eight-byte steps.
      R"(["","1","12","1234567","12345678","123456789","123456789012345","1234567890123456"])",
      "{\"" + longName + "\":\"" + longName + "\"}",
      // Bytes above the control characters, UTF-8 and DEL among them, are text.
      "[\"caf\xC3\xA9\",\"\x7F\",\"\xFF\xFE\"]",
      R"({"a":{"b":{"c":[[["d"]]]}}})",
      R"({"t":true,"f":false,"n":null,"list":[ true , false,null ]})",
      "null",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Recorder scanned;
    EXPECT_EQ(Scan(text, scanned), PlainJsonScanner::Result::Read);
    Recorder library;
    ASSERT_TRUE(LibraryReads(text, library));
    EXPECT_EQ(scanned.calls, library.calls);
  }
}

// Whatever RapidJSON would make of them, these are left to it.
TEST(PlainJsonScannerTest, GivesUpOutsideThePlainForm) {
  // Valid JSON, but 200 levels is deeper than the scanner follows. The plain texts above go six
  // levels deep and must be read.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::vector<std::string> texts = {
      "",
      "   ",
      R"({"Age":25})",
      R"([tru])",
      R"([truex])",
      R"([nul)",
      R"([True])",
      R"({"a":falsey})",
      "[t",
      R"(["a\"b"])",
      R"(["a\u0041"])",
      "[\"a\tb\"]",
      "[\"a\nb\"]",
      R"(["a",])",
      R"({"a":"b",})",
      R"({"a" "b"})",
      R"({"a":})",
      R"({a:"b"})",
      R"(["unterminated)",
      R"(["a"] ["b"])",
      R"({"a":"b"}x)",
      R"(["a"  )",
      "\f[]",
      deep,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Recorder scanned;
    // Only the result is checked. What the recorder holds by then is left open, so a caller must
    // not count on the handler being untouched after GaveUp.
    EXPECT_EQ(Scan(text, scanned), PlainJsonScanner::Result::GaveUp);
  }
}

TEST(PlainJsonScannerTest, StopsWhenTheHandlerDoes) {
  // The first six calls are the object start, the key a, the array start, b, c and the array end,
  // so a refusal is tried at each of these kinds of call. The size check proves that no further
  // call follows the refused one.
  for (size_t stopAt = 1; stopAt <= 6; ++stopAt) {
    SCOPED_TRACE(stopAt);
    Recorder scanned(stopAt);
    EXPECT_EQ(Scan(R"({"a":["b","c"],"d":"e"})", scanned), PlainJsonScanner::Result::Stopped);
    EXPECT_EQ(scanned.calls.size(), stopAt);
  }
}

// Damaged requests: whichever the scanner reads through must read the same
// through RapidJSON. The damage favours the bytes that matter to the grammar.
TEST(PlainJsonScannerTest, DamagedRequestsReadAsTheLibraryReadsThem) {
  const std::string base = kRequest;
  // The literal is split after \x7F because the a and 0 that follow are hex digits and would
  // otherwise be taken into the escape.
  const std::string grammar =
      "{}[]\":, \t\n\\\x01\x7F"
      "a0tl";
  // The seed is fixed, so each run makes the same damage and a failing text can be reproduced.
  std::mt19937 random(20261223);
  for (int round = 0; round < 20000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 3);
    // An empty text would make the position below a remainder by zero.
    for (int edit = 0; edit < edits && !text.empty(); ++edit) {
      const size_t at = random() % text.size();
      const char byte = grammar[random() % grammar.size()];
      switch (random() % 3) {
        case 0:
          text[at] = byte;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
          break;
        default:
          // erase stops at the end of the text, so a count that reaches past it is fine.
          text.erase(at, 1 + random() % 4);
          break;
      }
    }
    ExpectSameAsLibrary(text);
    // The ASSERT in the helper leaves only the helper, so the loop has to look for the failure
    // itself and stop before thousands more rounds report theirs.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace hrg
