#include "jsonnumbers.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "json.h"

namespace hrg::cli {
namespace {

constexpr std::string_view kMaxErrorsKey = "\"MaxErrors\"";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a value that is a number follows the byte at `at` of `request`: a
// colon, an opening bracket or a comma, then blanks, then a digit or a
// minus sign. Not for the top level's "MaxErrors", which may be a number.
bool NumberFollows(std::string_view request, size_t at) {
  const char opener = request[at];
  if (opener != ':' && opener != '[' && opener != ',') return false;
  size_t next = at + 1;
  while (next < request.size() && IsSpace(request[next])) ++next;
  if (next == request.size()) return false;
  if (!((request[next] >= '0' && request[next] <= '9') || request[next] == '-')) return false;
  return opener != ':' || !request.substr(0, at).ends_with(kMaxErrorsKey);
}

// Reads a request with every number as its text (RawNumber), counting those
// inside the root's "Spell" by the name of their member (an array's, for an
// element) and, with a writer, writing the request again with those numbers
// as strings.
class NumberFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberFinder> {
 public:
  using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
  NumberFinder(Tally& byItem, Writer* writer) : byItem_(byItem), writer_(writer) {}

  bool Null() { return !writer_ || writer_->Null(); }
  bool Bool(bool value) { return !writer_ || writer_->Bool(value); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return !writer_ || writer_->String(text, length);
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const bool inSpell = spellDepth_ > 0;
    if (inSpell) byItem_.Add(NameOfValue());
    if (!writer_) return true;
    return inSpell ? writer_->String(text, length)
                   : writer_->RawValue(text, length, rapidjson::kNumberType);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    key_.assign(text, length);
    return !writer_ || writer_->Key(text, length);
  }
  bool StartObject() {
    if (open_.size() == 1 && spellDepth_ == 0 && key_ == "Spell") spellDepth_ = 2;
    Open(false);
    return !writer_ || writer_->StartObject();
  }
  bool EndObject(rapidjson::SizeType) {
    Close();
    return !writer_ || writer_->EndObject();
  }
  bool StartArray() {
    Open(true);
    return !writer_ || writer_->StartArray();
  }
  bool EndArray(rapidjson::SizeType) {
    Close();
    return !writer_ || writer_->EndArray();
  }

 private:
  struct Container {
    bool isArray;
    std::string name;  // the member that holds it
  };
  void Open(bool isArray) { open_.push_back({isArray, key_}); }
  void Close() {
    if (static_cast<int>(open_.size()) == spellDepth_) spellDepth_ = 0;
    open_.pop_back();
  }
  const std::string& NameOfValue() const { return open_.back().isArray ? open_.back().name : key_; }

  Tally& byItem_;
  Writer* writer_;
  std::string key_;
  std::vector<Container> open_;
  int spellDepth_ = 0;  // the nesting of the spell object while inside it, else 0
};

}  // namespace

bool MayHoldJsonNumbers(std::string_view request) {
  // Sixteen places at a time, each compared with its next byte (GCC's
  // vector types, which become the machine's vector instructions). Every
  // request line is searched: byte by byte the search made `hrg group` 13%
  // slower on one thread (1,000,003 admitted-care episodes: 3.32 s against
  // 2.92 s without a search, medians of five paired runs); this way 1.3%
  // (2.96 s).
  using Block = unsigned char __attribute__((vector_size(16)));
  const char* const data = request.data();
  const size_t size = request.size();
  size_t at = 0;
  for (; at + sizeof(Block) + 1 <= size; at += sizeof(Block)) {
    Block here, next;
    std::memcpy(&here, data + at, sizeof here);
    std::memcpy(&next, data + at + 1, sizeof next);
    const auto opens = (here == ':') | (here == '[') | (here == ',');
    // A blank is at most ' ' (JSON allows no other control byte there); a
    // digit or a minus sign lies in '-' to '9'.
    const auto starts = ((next - '-') <= '9' - '-') | (next <= ' ');
    const auto hits = opens & starts;
    uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    if ((halves[0] | halves[1]) == 0) continue;
    for (size_t place = at; place < at + sizeof(Block); ++place) {
      if (NumberFollows(request, place)) return true;
    }
  }
  for (; at < size; ++at) {
    if (NumberFollows(request, at)) return true;
  }
  return false;
}

bool MayHoldJsonNumbersSimply(std::string_view request) {
  for (size_t at = 0; at < request.size(); ++at) {
    if (NumberFollows(request, at)) return true;
  }
  return false;
}

bool FindJsonNumbers(std::string_view request, Tally& byItem, std::string* coerced) {
  Tally found;
  rapidjson::StringBuffer text;
  NumberFinder::Writer writer(text);
  NumberFinder finder(found, coerced != nullptr ? &writer : nullptr);
  rapidjson::MemoryStream stream(request.data(), request.size());
  rapidjson::Reader reader;
  if (reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, finder).IsError()) return false;
  found.ForEach([&byItem](std::string_view name, long count) { byItem.Add(name, count); });
  if (coerced != nullptr) coerced->assign(text.GetString(), text.GetSize());
  return true;
}

}  // namespace hrg::cli
