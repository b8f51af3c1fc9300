#include "plugin/responsejson.h"

#include <array>
#include <cstring>

#include "base/platform.h"
#include "plugin/json.h"

namespace hrg {
namespace {

constexpr char kMisuse[] = "JSON value out of place in the response";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kUnicodeEscape = 'u';
constexpr char kNoSeparator = '\0';

// The character after the backslash for each byte that is escaped, 0 for a
// byte copied as it is: RapidJSON's table.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = kUnicodeEscape;
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}();

// The longest escape (\u00XX) and what a string value adds to its escaped
// text at most: a separator and two quotes; a member adds a separator, a
// colon and four quotes.
constexpr uint64_t kLongestEscape = 6;
constexpr uint64_t kStringFrame = 3;
constexpr uint64_t kMemberFrame = 6;

[[noreturn]] void ThrowMisuse() { ThrowJsonContractError(kMisuse); }

// Stores the escape of `c` from `out` on; returns its length.
size_t StoreEscape(unsigned char c, char escape, char* out) {
  out[0] = '\\';
  out[1] = escape;
  if (escape != kUnicodeEscape) return 2;
  out[2] = '0';
  out[3] = '0';
  out[4] = kHexDigits[c >> 4];
  out[5] = kHexDigits[c & 0xF];
  return kLongestEscape;
}

char* StoreCharacter(char c, char* out) {
  const unsigned char byte = static_cast<unsigned char>(c);
  const char escape = kEscapes[byte];
  if (escape == 0) {
    *out = c;
    return out + 1;
  }
  return out + StoreEscape(byte, escape, out);
}

// Whether any of the eight bytes of `word` is escaped: below 0x20, a quote or
// a backslash. (x - 0x01..01 * n) & ~x & 0x80..80 is non-zero exactly when
// some byte of x is below n (n <= 0x80).
bool HasEscapedByte(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = kOnes * 0x80;
  const auto hasBelow = [](uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHighBits; };
  return (hasBelow(word, 0x20) | hasBelow(word ^ (kOnes * '"'), 1) |
          hasBelow(word ^ (kOnes * '\\'), 1)) != 0;
}

// Stores the last `left` (below 8) bytes of a text escaped from `out` on;
// returns the end of what it stored. When none of them is escaped, 2 to 7
// bytes are two overlapping copies, which read and write within the text and
// its copy: a loop over the bytes would end at a different count for nearly
// every text, a mispredicted branch each time.
HRG_ALWAYS_INLINE inline char* StoreTail(const char* text, size_t left, char* out) {
  if (left >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + left - 4, 4);
    if (!HasEscapedByte(uint64_t{first} << 32 | last)) {
      std::memcpy(out, &first, 4);
      std::memcpy(out + left - 4, &last, 4);
      return out + left;
    }
  } else if (left >= 2) {
    uint16_t first;
    uint16_t last;
    std::memcpy(&first, text, 2);
    std::memcpy(&last, text + left - 2, 2);
    constexpr uint64_t kPlainBytes = 0x4141414100000000;  // "AAAA", never escaped
    if (!HasEscapedByte(kPlainBytes | uint64_t{first} << 16 | last)) {
      std::memcpy(out, &first, 2);
      std::memcpy(out + left - 2, &last, 2);
      return out + left;
    }
  }
  for (const char* const end = text + left; text != end; ++text) out = StoreCharacter(*text, out);
  return out;
}

// Stores `text` escaped from `out` on, eight bytes at a time where none of
// them is escaped; returns the end of what it stored. Always inlined: texts
// are a few bytes long on average, so a call costs more than the copy.
HRG_ALWAYS_INLINE inline char* StoreEscaped(const char* text, size_t length, char* out) {
  constexpr size_t kWord = sizeof(uint64_t);
  const char* const end = text + length;
  for (; static_cast<size_t>(end - text) >= kWord; text += kWord) {
    uint64_t word;
    std::memcpy(&word, text, kWord);
    if (HasEscapedByte(word)) {
      for (size_t i = 0; i < kWord; ++i) out = StoreCharacter(text[i], out);
    } else {
      std::memcpy(out, &word, kWord);
      out += kWord;
    }
  }
  return StoreTail(text, static_cast<size_t>(end - text), out);
}

}  // namespace

// Updates the place for a value about to be written and returns the
// separator that goes before it, as RapidJSON places it.
char ResponseJsonWriter::Separator(bool isString) {
  if (depth_ == 0) {
    if (hasRoot_) ThrowMisuse();
    hasRoot_ = true;
    return kNoSeparator;
  }
  char separator = kNoSeparator;
  switch (place_) {
    case Place::kAfterKey:
      place_ = Place::kAfterValue;
      return ':';
    case Place::kAfterValue:
      separator = ',';
      break;
    case Place::kFirst:
      break;
  }
  if (InArray()) {
    place_ = Place::kAfterValue;
  } else {
    if (!isString) ThrowMisuse();
    place_ = Place::kAfterKey;
  }
  return separator;
}

void ResponseJsonWriter::Prefix(bool isString) {
  const char separator = Separator(isString);
  if (separator != kNoSeparator) output_.Put(separator);
}

// The root value is complete.
void ResponseJsonWriter::EndValue() {
  if (depth_ == 0) output_.Flush();
}

// Stores straight into the buffer when even the longest escaping fits;
// otherwise (near the end of the buffer, where the text may be cut) through
// the buffer's counting writes.
void ResponseJsonWriter::String(const char* text, size_t length) {
  const char separator = Separator(true);
  char* const start = output_.Reserve(kStringFrame + kLongestEscape * length);
  if (start == nullptr) {
    if (separator != kNoSeparator) output_.Put(separator);
    WriteStringInRuns(text, length);
  } else {
    char* out = start;
    if (separator != kNoSeparator) *out++ = separator;
    *out++ = '"';
    out = StoreEscaped(text, length, out);
    *out++ = '"';
    output_.Commit(static_cast<uint64_t>(out - start));
  }
  EndValue();
}

// The one step covers a name where an object expects one and room for the
// longest escaping; anything else takes the two calls it stands for.
void ResponseJsonWriter::Member(const char* name, size_t nameLength, const char* text,
                                size_t textLength) {
  char* const start =
      depth_ == 0 || InArray() || place_ == Place::kAfterKey
          ? nullptr
          : output_.Reserve(kMemberFrame + kLongestEscape * (uint64_t{nameLength} + textLength));
  if (start == nullptr) {
    String(name, nameLength);
    String(text, textLength);
    return;
  }
  char* out = start;
  if (place_ == Place::kAfterValue) *out++ = ',';
  place_ = Place::kAfterValue;
  *out++ = '"';
  out = StoreEscaped(name, nameLength, out);
  *out++ = '"';
  *out++ = ':';
  *out++ = '"';
  out = StoreEscaped(text, textLength, out);
  *out++ = '"';
  output_.Commit(static_cast<uint64_t>(out - start));
}

void ResponseJsonWriter::Bool(bool value) {
  Prefix(false);
  if (value) {
    output_.Write("true", 4);
  } else {
    output_.Write("false", 5);
  }
  EndValue();
}

void ResponseJsonWriter::Open(char bracket, bool array) {
  Prefix(false);
  if (depth_ == kMaxDepth) ThrowMisuse();
  const uint64_t bit = uint64_t{1} << depth_;
  arrays_ = array ? (arrays_ | bit) : (arrays_ & ~bit);
  ++depth_;
  place_ = Place::kFirst;
  output_.Put(bracket);
}

// The closed container is a value of its parent, so the parent's next value
// takes a comma.
void ResponseJsonWriter::Close(char bracket, bool array) {
  if (depth_ == 0 || InArray() != array) ThrowMisuse();
  --depth_;
  place_ = Place::kAfterValue;
  output_.Put(bracket);
  EndValue();
}

// Copies the runs of unescaped bytes whole.
void ResponseJsonWriter::WriteStringInRuns(const char* text, size_t length) {
  output_.Put('"');
  const char* run = text;
  const char* const end = text + length;
  for (const char* next = text; next != end; ++next) {
    const unsigned char c = static_cast<unsigned char>(*next);
    const char escape = kEscapes[c];
    if (escape == 0) continue;
    output_.Write(run, static_cast<size_t>(next - run));
    char escaped[kLongestEscape];
    output_.Write(escaped, StoreEscape(c, escape, escaped));
    run = next + 1;
  }
  output_.Write(run, static_cast<size_t>(end - run));
  output_.Put('"');
}

}  // namespace hrg
