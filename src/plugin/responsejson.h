#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin/json.h"
#include "plugin/responsebuffer.h"

namespace hrg {

// A compact JSON writer over a ResponseBuffer that writes exactly the bytes of
// JsonWriter<ResponseBuffer> (RapidJSON's Writer, default flags) for the
// calls it offers: the same commas and colons, the same escapes ("\"", "\\",
// \b \t \n \f \r, \u00XX with uppercase hex for the other bytes below 0x20),
// every other byte copied as it is, and the buffer flushed once the root value
// is complete. Unlike RapidJSON it does not put each character through a
// checked Put: a text goes straight into the buffer, eight bytes at a time,
// whenever its longest escaping fits, and near the end of the buffer in runs
// of unescaped bytes through the buffer's counting Write.
//
// As in RapidJSON, Key is the same as String, and misuse (a member name that
// is not a string, a mismatched end, a second root) throws JsonContractError.
// Containers nest at most kMaxDepth deep; deeper nesting throws too. The
// output buffer must outlive the writer.
class ResponseJsonWriter {
 public:
  static constexpr unsigned kMaxDepth = 64;

  explicit ResponseJsonWriter(ResponseBuffer& output) : output_(output) {}
  ResponseJsonWriter(const ResponseJsonWriter&) = delete;  // writes into one buffer
  ResponseJsonWriter& operator=(const ResponseJsonWriter&) = delete;

  void StartObject() { Open('{', false); }
  void EndObject() { Close('}', false); }
  void StartArray() { Open('[', true); }
  void EndArray() { Close(']', true); }

  void Key(const char* text, size_t length) { String(text, length); }
  void String(const char* text, size_t length);
  void Bool(bool value);

  // Key(name) then String(text), in one step where it can.
  void Member(const char* name, size_t nameLength, const char* text, size_t textLength);

 private:
  // Where the next value goes in the innermost open container.
  enum class Place : uint8_t { kFirst, kAfterKey, kAfterValue };

  bool InArray() const { return ((arrays_ >> (depth_ - 1)) & 1) != 0; }
  char Separator(bool isString);
  void Prefix(bool isString);
  void EndValue();
  void Open(char bracket, bool array);
  void Close(char bracket, bool array);
  void WriteStringInRuns(const char* text, size_t length);

  ResponseBuffer& output_;
  uint64_t arrays_ = 0;  // bit d is set when the container at depth d + 1 is an array
  unsigned depth_ = 0;
  Place place_ = Place::kFirst;
  bool hasRoot_ = false;
};

// The generic form in plugin/json.h writes the name and the text separately;
// this one writes the same bytes in one step.
inline void WriteJsonStringMember(ResponseJsonWriter& writer, std::string_view name,
                                  std::string_view text) {
  writer.Member(JsonText(name), JsonLength(name), JsonText(text), JsonLength(text));
}

}  // namespace hrg
