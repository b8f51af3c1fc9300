/*
 * Compares ResponseJsonWriter with RapidJSON's writer, both writing into a ResponseBuffer. Builder
 * functions produce lists of Call records, and Write replays such a list on a fresh buffer and
 * returns the bytes with the final position. The first test does so with ample room and then at
 * many smaller capacities, so that cut output is compared too. The other two check that misplaced
 * values and too deep nesting end in JsonContractError.
 */
#include "plugin/responsejson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin/json.h"
#include "plugin/responsebuffer.h"

namespace hrg {
namespace {

// The response writer must write what RapidJSON's Writer writes, byte for
// byte, so both replay the same calls and their buffers are compared.

enum class Op {
  kStartObject,
  kEndObject,
  kStartArray,
  kEndArray,
  kKey,
  kString,
  kMember,
  kTrue,
  kFalse
};

struct Call {
  Op op;
  std::string text;
  std::string value = {};  // of a member
};

using Calls = std::vector<Call>;

// Nothing is caught here, so a call that the writer rejects ends the replay and its exception
// reaches the test.
template <typename Writer>
void Replay(Writer& writer, const Calls& calls) {
  for (const Call& call : calls) {
    switch (call.op) {
      case Op::kStartObject:
        writer.StartObject();
        break;
      case Op::kEndObject:
        writer.EndObject();
        break;
      case Op::kStartArray:
        writer.StartArray();
        break;
      case Op::kEndArray:
        writer.EndArray();
        break;
      case Op::kKey:
        WriteJsonKey(writer, call.text);
        break;
      case Op::kString:
        WriteJsonString(writer, call.text);
        break;
      case Op::kMember:
        // Uses the helper for whole members instead of a key and a string, so that this route is
        // compared as well.
        WriteJsonStringMember(writer, call.text, call.value);
        break;
      case Op::kTrue:
        writer.Bool(true);
        break;
      case Op::kFalse:
        writer.Bool(false);
        break;
    }
  }
}

struct Output {
  std::string bytes;  // the buffer and a guard behind it, unwritten places left as '#'
  uint64_t position = 0;
};

// Places behind the buffer that must stay untouched.
constexpr uint64_t kGuard = 16;

template <typename Writer>
Output Write(const Calls& calls, uint64_t capacity) {
  // The buffer is told only of capacity, but the guard is returned with the bytes: if one writer
  // alone stores something past the end, the comparison fails.
  Output output{std::string(capacity + kGuard, '#'), 0};
  ResponseBuffer buffer(output.bytes.data(), capacity);
  Writer writer(buffer);
  Replay(writer, calls);
  // The position also counts characters that did not fit, which makes it comparable for cut texts.
  output.position = buffer.position();
  return output;
}

Output WriteWithRapidJson(const Calls& calls, uint64_t capacity) {
  return Write<JsonWriter<ResponseBuffer>>(calls, capacity);
}

Output WriteWithResponseWriter(const Calls& calls, uint64_t capacity) {
  return Write<ResponseJsonWriter>(calls, capacity);
}

Call Key(std::string text) { return {Op::kKey, std::move(text)}; }
Call String(std::string text) { return {Op::kString, std::move(text)}; }
Call Member(std::string name, std::string value) {
  return {Op::kMember, std::move(name), std::move(value)};
}
// These constants can share the enumerators' names because Op is a scoped enum.
const Call kStartObject{Op::kStartObject, ""};
const Call kEndObject{Op::kEndObject, ""};
const Call kStartArray{Op::kStartArray, ""};
const Call kEndArray{Op::kEndArray, ""};
const Call kTrue{Op::kTrue, ""};
const Call kFalse{Op::kFalse, ""};

std::string EveryByte() {
  std::string text;
  // The counter is an int because a char could not reach 256 and end the loop.
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  return text;
}

// An object of `members`, each a name and a string value.
Calls Object(const std::vector<std::pair<std::string, std::string>>& members) {
  Calls calls{kStartObject};
  for (const auto& [name, value] : members) calls.push_back(Member(name, value));
  calls.push_back(kEndObject);
  return calls;
}

Calls ArrayOfStrings(const std::vector<std::string>& elements) {
  Calls calls{kStartArray};
  for (const std::string& element : elements) calls.push_back(String(element));
  calls.push_back(kEndArray);
  return calls;
}

Calls EachByteAlone() {
  std::vector<std::string> elements;
  // Count and character build a string of length one, so the zero byte is a real element and not
  // an empty text.
  for (int c = 0; c < 256; ++c) elements.emplace_back(1, static_cast<char>(c));
  return ArrayOfStrings(elements);
}

Calls EachByteAsName() {
  Calls calls{kStartObject};
  for (int c = 0; c < 256; ++c) {
    calls.push_back(Key(std::string(1, static_cast<char>(c))));
    // A name needs a value before the next name may follow; alternating puts both literals between
    // names.
    calls.push_back(c % 2 == 0 ? kTrue : kFalse);
  }
  calls.push_back(kEndObject);
  return calls;
}

// Texts are scanned eight bytes at a time: every byte in every place of a
// word.
Calls EveryByteInEveryPlace() {
  std::vector<std::string> elements;
  // Byte c lands at index shift + c, so eight shifts take it through every place of a word: byte
  // 10 is at place 2 with shift 0 and, at index 17, at place 1 with shift 7.
  for (size_t shift = 0; shift < 8; ++shift)
    elements.push_back(std::string(shift, 'a') + EveryByte());
  return ArrayOfStrings(elements);
}

// The last bytes of a text, past its whole words, are copied in two
// overlapping pieces when none is escaped: texts of 1 to 15 bytes with one
// escaped byte in every place, as values and as names.
Calls EscapeInEveryPlaceOfShortTexts() {
  Calls calls{kStartObject};
  for (const char escaped : {'"', '\\', '\n', '\x01', '\0'}) {
    // Lengths 1 to 15 have 120 places in all, so the five escaped bytes give 600 members.
    for (size_t length = 1; length < 16; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'x');
        text[at] = escaped;
        calls.push_back(Member(text, text));
      }
    }
  }
  calls.push_back(kEndObject);
  return calls;
}

Calls Nested() {
  // Writes {"a":{"b":[[],{},[{"c":true}],false],"d":{},"e":[true,false]}}. It needs a comma after
  // a closed container but none after an opening bracket, and the state of the outer level must
  // come back after each close.
  return {kStartObject, Key("a"),     kStartObject, Key("b"),    kStartArray,  kStartArray,
          kEndArray,    kStartObject, kEndObject,   kStartArray, kStartObject, Key("c"),
          kTrue,        kEndObject,   kEndArray,    kFalse,      kEndArray,    Key("d"),
          kStartObject, kEndObject,   Key("e"),     kStartArray, kTrue,        kFalse,
          kEndArray,    kEndObject,   kEndObject};
}

Calls Deepest() {
  // Exactly kMaxDepth levels must still be accepted; the last test opens one more. The string
  // shows that the innermost level can hold a value.
  Calls calls(ResponseJsonWriter::kMaxDepth, kStartArray);
  calls.push_back(String("x"));
  calls.insert(calls.end(), ResponseJsonWriter::kMaxDepth, kEndArray);
  return calls;
}

std::string LongText() {
  std::string text;
  // 7 and 256 share no factor, so any 256 characters in a row contain each byte once, but not in
  // sorted order: 252 is followed by 259 - 256 = 3.
  for (int i = 0; i < 20000; ++i) text += static_cast<char>((i * 7) % 256);
  return text;
}

TEST(ResponseJsonWriterTest, WritesTheBytesOfRapidJsonAtEveryCapacity) {
  // Must exceed the full output of every case, since this run supplies the length from which the
  // capacities below are derived.
  constexpr uint64_t kAmpleCapacity = 1 << 20;
  const std::string everyByte = EveryByte();
  const struct Case {
    const char* name;
    Calls calls;
  } cases[] = {
      {"every byte in one string", Object({{"k", everyByte}})},
      {"every byte alone", EachByteAlone()},
      {"every byte in every place of a word", EveryByteInEveryPlace()},
      {"an escape in every place of short texts", EscapeInEveryPlaceOfShortTexts()},
      {"every byte in one name", Object({{everyByte, "v"}})},
      {"every byte alone as a name", EachByteAsName()},
      {"quotes and backslashes",
       ArrayOfStrings({"\"", "\\", "\\\"", "\"\\\\\"", "a\"b\\c", "\\\\\\\\", "\"\""})},
      {"UTF-8, DEL and invalid UTF-8", ArrayOfStrings({"\xC3\xA9", "\xF0\x9F\x98\x80", "\xC3",
                                                       "\xFF\xFE", "\x7F", "\xED\xA0\x80"})},
      {"empty texts",
       {kStartObject, Key(""), String(""), Key(""), kStartArray, String(""), kEndArray,
        kEndObject}},
      {"long strings",
       Object({{"mixed", LongText()},
               {std::string(5000, 'n'), std::string(5000, 'v')},
               {"escapes only", std::string(3000, '\x01') + std::string(3000, '"')}})},
      {"nested objects and arrays", Nested()},
      {"empty object", {kStartObject, kEndObject}},
      {"empty array", {kStartArray, kEndArray}},
      {"string as the root", {String("a\tb")}},
      {"true as the root", {kTrue}},
      {"false as the root", {kFalse}},
      // RapidJSON's Key is String: a name in an array is an element, and a
      // string value may stand where a name is expected.
      {"name inside an array", {kStartArray, Key("k"), String("v"), kEndArray}},
      {"string as a member name", {kStartObject, String("k"), String("v"), kEndObject}},
      {"member inside an array", {kStartArray, Member("k", "v"), String("w"), kEndArray}},
      {"member after a name", {kStartObject, Key("k"), Member("v", "n"), String("w"), kEndObject}},
      {"members after other values",
       {kStartObject, Key("a"), kTrue, Member("b", "c"), Key("d"), kStartArray, kEndArray,
        Member("e", ""), kEndObject}},
      {"deepest nesting", Deepest()},
  };
  for (const Case& c : cases) {
    // Ample room, where texts are stored whole, then every capacity up to one
    // past the full text (sampled for long texts), where they are cut.
    const Output roomy = WriteWithRapidJson(c.calls, kAmpleCapacity);
    ASSERT_EQ(WriteWithResponseWriter(c.calls, kAmpleCapacity).bytes, roomy.bytes) << c.name;
    const uint64_t full = roomy.position;
    // Below 4000 characters the step is 1 and every capacity is tried; an output of 50000 gives a
    // step of 25, so a long case stays at roughly 2000 capacities.
    const uint64_t step = std::max<uint64_t>(1, full / 2000);
    for (uint64_t capacity = 1; capacity <= full + 1; capacity += step) {
      const Output expected = WriteWithRapidJson(c.calls, capacity);
      const Output actual = WriteWithResponseWriter(c.calls, capacity);
      // ASSERT stops at the first difference; a fault that shows at every capacity would otherwise
      // print thousands of long texts.
      ASSERT_EQ(actual.position, expected.position) << c.name << " capacity " << capacity;
      ASSERT_EQ(actual.bytes, expected.bytes) << c.name << " capacity " << capacity;
    }
  }
}

TEST(ResponseJsonWriterTest, RejectsMisplacedValuesAsRapidJsonDoes) {
  // Each list is valid up to its last call. For the member at the root, the name passes as the one
  // string a root may be, and its value is then a second root.
  const struct Case {
    const char* name;
    Calls calls;
  } cases[] = {
      {"value where a name is expected", {kStartObject, kTrue}},
      {"object where a name is expected", {kStartObject, Key("k"), String("v"), kStartObject}},
      {"array closed as an object", {kStartArray, kEndObject}},
      {"object closed as an array", {kStartObject, kEndArray}},
      {"close without open", {kEndObject}},
      {"second root", {kStartObject, kEndObject, kStartArray}},
      {"member as the root", {Member("k", "v")}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(WriteWithRapidJson(c.calls, 64), JsonContractError) << c.name;
    EXPECT_THROW(WriteWithResponseWriter(c.calls, 64), JsonContractError) << c.name;
  }
}

// RapidJSON nests without bound; the response needs a handful of levels.
TEST(ResponseJsonWriterTest, RejectsNestingBeyondItsDepth) {
  // The arrays are never closed, because opening the last one must already throw.
  const Calls calls(ResponseJsonWriter::kMaxDepth + 1, kStartArray);
  EXPECT_THROW(WriteWithResponseWriter(calls, 256), JsonContractError);
}

}  // namespace
}  // namespace hrg
