#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugin/json.h"

namespace hrg {

// Requests are nearly always in one plain form: objects, arrays, strings
// with no escape and no control character and the literals true, false and
// null, tokens separated by JSON's four whitespace characters. The scanner
// reads that form and nothing else, and hands the reader handler exactly the
// calls RapidJSON's reader makes for such a text (Key, String, Bool, Null,
// StartObject, EndObject with the member count, StartArray, EndArray with
// the element count). On anything outside the form (a number, an escape, a
// control character, any syntax error) it gives up without judging the
// text: the caller parses it again with RapidJSON, which decides. A text
// the scanner reads through is thus one RapidJSON accepts with the same
// calls; the scanner only spares the generic reader's cost on the usual case.
//
// The text must be followed by at least kPadding readable bytes after its
// terminating NUL: strings are searched eight bytes at a time.
class PlainJsonScanner {
  static_assert(std::endian::native == std::endian::little, "the string search reads words");

 public:
  static constexpr size_t kPadding = 8;

  enum class Result {
    Read,     // the whole text was read and every call made
    GaveUp,   // the text is not in the plain form (calls may have been made)
    Stopped,  // a handler call returned false
  };

  template <typename Handler>
  static Result Scan(const char* text, Handler& handler) {
    PlainJsonScanner scanner(text);
    scanner.SkipSpace();
    Result result = scanner.ScanValue(handler, 0);
    if (result != Result::Read) return result;
    scanner.SkipSpace();
    return *scanner.at_ == '\0' ? Result::Read : Result::GaveUp;
  }

 private:
  // Deeper containers are left to RapidJSON, whose iterative reader has no
  // call stack to exhaust.
  static constexpr int kMaxDepth = 128;

  explicit PlainJsonScanner(const char* text) : at_(text) {}

  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void SkipSpace() {
    while (IsSpace(*at_)) ++at_;
  }

  // The byte mask of `word`'s bytes that end a plain string: '"', '\\' and
  // the control characters (below 0x20, the terminating NUL among them).
  // Exact up to the first such byte, which is all the search needs.
  static uint64_t StopBytes(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
    return zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\')) | control;
  }

  // What follows an element or a member: the container's closing character
  // (`closed` is set, at_ stays on it) or a comma (passed, with the space
  // after it); false at anything else.
  bool PassSeparator(char close, bool& closed) {
    // Requests seldom hold whitespace: a comma right after the value is
    // taken without a scan for it.
    if (*at_ == ',') {
      ++at_;
      if (IsSpace(*at_)) SkipSpace();
      return true;
    }
    SkipSpace();
    if (*at_ == close) {
      closed = true;
      return true;
    }
    if (*at_ != ',') return false;
    ++at_;
    SkipSpace();
    return true;
  }

  // A string whose opening quote is at at_; false unless it is plain.
  bool ScanString(const char*& text, rapidjson::SizeType& length) {
    const char* start = ++at_;
    for (;;) {
      uint64_t word;
      std::memcpy(&word, at_, sizeof word);
      if (const uint64_t stops = StopBytes(word)) {
        at_ += std::countr_zero(stops) / 8;
        break;
      }
      at_ += sizeof word;
    }
    if (*at_ != '"') return false;
    text = start;
    length = static_cast<rapidjson::SizeType>(at_ - start);
    ++at_;
    return true;
  }

  template <typename Handler>
  Result ScanValue(Handler& handler, int depth) {
    switch (*at_) {
      case '"': {
        const char* text = nullptr;
        rapidjson::SizeType length = 0;
        if (!ScanString(text, length)) return Result::GaveUp;
        return handler.String(text, length, false) ? Result::Read : Result::Stopped;
      }
      case '{':
        return depth < kMaxDepth ? ScanObject(handler, depth + 1) : Result::GaveUp;
      case '[':
        return depth < kMaxDepth ? ScanArray(handler, depth + 1) : Result::GaveUp;
      case 't':
        if (!PassLiteral("true")) return Result::GaveUp;
        return handler.Bool(true) ? Result::Read : Result::Stopped;
      case 'f':
        if (!PassLiteral("false")) return Result::GaveUp;
        return handler.Bool(false) ? Result::Read : Result::Stopped;
      case 'n':
        if (!PassLiteral("null")) return Result::GaveUp;
        return handler.Null() ? Result::Read : Result::Stopped;
      default:
        return Result::GaveUp;
    }
  }

  // The literal at at_, passed; false when the text holds something else.
  // Comparing its whole length at once stays within the padding: a shorter
  // text ends at a zero byte, which differs from every letter of a literal.
  template <size_t Size>
  bool PassLiteral(const char (&literal)[Size]) {
    if (std::memcmp(at_, literal, Size - 1) != 0) return false;
    at_ += Size - 1;
    return true;
  }

  template <typename Handler>
  Result ScanObject(Handler& handler, int depth) {
    ++at_;
    if (!handler.StartObject()) return Result::Stopped;
    SkipSpace();
    rapidjson::SizeType members = 0;
    if (*at_ != '}') {
      for (;;) {
        if (*at_ != '"') return Result::GaveUp;
        const char* name = nullptr;
        rapidjson::SizeType length = 0;
        if (!ScanString(name, length)) return Result::GaveUp;
        if (!handler.Key(name, length, false)) return Result::Stopped;
        if (*at_ != ':') SkipSpace();
        if (*at_ != ':') return Result::GaveUp;
        ++at_;
        if (IsSpace(*at_)) SkipSpace();
        if (const Result value = ScanValue(handler, depth); value != Result::Read) return value;
        ++members;
        bool closed = false;
        if (!PassSeparator('}', closed)) return Result::GaveUp;
        if (closed) break;
      }
    }
    ++at_;
    return handler.EndObject(members) ? Result::Read : Result::Stopped;
  }

  template <typename Handler>
  Result ScanArray(Handler& handler, int depth) {
    ++at_;
    if (!handler.StartArray()) return Result::Stopped;
    SkipSpace();
    rapidjson::SizeType elements = 0;
    if (*at_ != ']') {
      for (;;) {
        if (const Result value = ScanValue(handler, depth); value != Result::Read) return value;
        ++elements;
        bool closed = false;
        if (!PassSeparator(']', closed)) return Result::GaveUp;
        if (closed) break;
      }
    }
    ++at_;
    return handler.EndArray(elements) ? Result::Read : Result::Stopped;
  }

  const char* at_;
};

}  // namespace hrg
