#include "plugin/requestreader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "plugin/json.h"
#include "plugin/plainjsonscanner.h"
#include "plugin/protocolnames.h"

namespace hrg {
namespace {

constexpr std::string_view kGroupMember = "Group";
constexpr size_t kArrayRoom = 8;
constexpr size_t kEpisodeRoom = 4;
constexpr std::string_view kSpellMember = "Spell";
constexpr std::string_view kExtraSpellItemsMember = "ExtraSpellItems";
constexpr std::string_view kExtraEpisodeItemsMember = "ExtraEpisodeItems";

// Names and texts are NUL-terminated texts: an escaped NUL ends them. Most
// are a few bytes long, where a library search costs more than a loop.
std::string_view UpToNul(const char* text, rapidjson::SizeType length) {
  constexpr rapidjson::SizeType kShortText = 16;
  if (length > kShortText) {
    const void* nul = std::memchr(text, '\0', length);
    return std::string_view(text, nul ? static_cast<const char*>(nul) - text : length);
  }
  for (rapidjson::SizeType i = 0; i < length; ++i) {
    if (text[i] == '\0') return std::string_view(text, i);
  }
  return std::string_view(text, length);
}

// What the value being read belongs to. The reader keeps one frame per open
// container it cares about; anything deeper is skipped by counting.
enum class Frame {
  Root,          // the request object: reads "Group", "Spell", the extra item lists
  ExtraNames,    // "ExtraSpellItems" / "ExtraEpisodeItems": collects string elements
  RecordObject,  // the spell or an episode: every member is an item
  ItemArray,     // an array item of a record: collects string elements
  EpisodeArray,  // an "Episodes..." member of the spell: each element is an episode
};

// Builds the spell while the request is parsed, without a document tree. The
// first root member of each name counts (later duplicates are ignored); within
// records every member counts, in order: a string sets the item of its name
// (a later duplicate wins), an array appends its string elements to the array
// item of its name (created even when the array holds no strings), other
// values are ignored. Members of the spell whose name begins with "Episodes"
// are never items: an array adds one episode per element (an element that is
// not an object becomes an empty episode), anything else adds nothing.
//
// The text is parsed in place, so names and texts handed over stay valid
// until the parse ends. With a nesting limit set, a container that would
// open deeper than it stops the parse and sets tooDeep().
class SpellReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SpellReader> {
 public:
  // `escapes`: whether the request text holds a backslash; without one no
  // name or text can hold a NUL, and none is searched for.
  SpellReader(Spell& spell, size_t nestingLimit, bool escapes)
      : spell_(spell), nestingLimit_(nestingLimit), escapes_(escapes) {}

  bool tooDeep() const { return tooDeep_; }

  // Whether the text was an object whose first "Group" member is a string.
  bool complete() const { return rootSeen_ && groupIsString_; }
  RequestHeader& header() { return header_; }

  // A number, true, false or null.
  bool Default() {
    if (skipDepth_ > 0 || depth_ == 0) return true;
    switch (top()) {
      case Frame::Root:
        pending_ = RootMember::Other;
        break;
      case Frame::EpisodeArray:
        spell_.episodes.emplace_back();
        break;
      default:
        break;
    }
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (skipDepth_ > 0 || depth_ == 0) return true;
    const std::string_view value = textOf(text, length);
    switch (top()) {
      case Frame::Root:
        if (TakePending() == RootMember::Group) {
          header_.group = std::string(value);
          groupIsString_ = true;
        }
        break;
      case Frame::ExtraNames:
      case Frame::ItemArray:
        list_->emplace_back(value);
        break;
      case Frame::RecordObject:
        if (!NamesEpisodes()) record().item(name_) = value;
        break;
      case Frame::EpisodeArray:
        spell_.episodes.emplace_back();
        break;
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (skipDepth_ > 0) return true;
    if (top() == Frame::Root) {
      // Root members are matched on their whole name, escaped NULs included.
      pending_ = RootMemberOf(std::string_view(text, length));
    } else {
      name_ = textOf(text, length);
    }
    return true;
  }
  bool StartObject() {
    if (Exceeds()) return false;
    if (skipDepth_ > 0) return Skip();
    if (depth_ == 0) {
      rootSeen_ = true;
      return Open(Frame::Root);
    }
    switch (top()) {
      case Frame::Root:
        if (TakePending() == RootMember::Spell) return Open(Frame::RecordObject);
        return Skip();
      case Frame::EpisodeArray:
        episode_ = &spell_.episodes.emplace_back();
        return Open(Frame::RecordObject);
      default:
        return Skip();
    }
  }
  bool StartArray() {
    if (Exceeds()) return false;
    if (skipDepth_ > 0 || depth_ == 0) return Skip();
    switch (top()) {
      case Frame::Root:
        return StartRootArray();
      case Frame::RecordObject:
        if (NamesEpisodes()) {
          // Room for a typical spell, so that its episodes are not moved
          // while they are read.
          if (spell_.episodes.capacity() == 0) spell_.episodes.reserve(kEpisodeRoom);
          return Open(Frame::EpisodeArray);
        }
        list_ = &record().arrayItem(name_);
        // The element count is known only at the end; room for a typical
        // list spares the first few regrowths.
        if (list_->capacity() == 0) list_->reserve(kArrayRoom);
        return Open(Frame::ItemArray);
      case Frame::EpisodeArray:
        spell_.episodes.emplace_back();
        return Skip();
      default:
        return Skip();
    }
  }
  bool EndObject(rapidjson::SizeType) { return End(); }
  bool EndArray(rapidjson::SizeType) { return End(); }

 private:
  enum class RootMember { Other, Group, Spell, ExtraSpellItems, ExtraEpisodeItems };

  // Frame depths: the request object 1, the spell 2, an "Episodes..." array 3,
  // an episode 4, an array item 3 (of the spell) or 5 (of an episode).
  static constexpr size_t kSpellDepth = 2;

  // Only the first member of each name counts; a repeat reads as any other.
  RootMember RootMemberOf(std::string_view name) {
    if (name == kGroupMember) return First(groupRead_, RootMember::Group);
    if (name == kSpellMember) return First(spellRead_, RootMember::Spell);
    if (name == kExtraSpellItemsMember) return First(extraSpellRead_, RootMember::ExtraSpellItems);
    if (name == kExtraEpisodeItemsMember) {
      return First(extraEpisodeRead_, RootMember::ExtraEpisodeItems);
    }
    return RootMember::Other;
  }
  static RootMember First(bool& read, RootMember member) {
    if (read) return RootMember::Other;
    read = true;
    return member;
  }
  RootMember TakePending() {
    const RootMember member = pending_;
    pending_ = RootMember::Other;
    return member;
  }

  bool StartRootArray() {
    switch (TakePending()) {
      case RootMember::ExtraSpellItems:
        list_ = &header_.extraSpellItems;
        return Open(Frame::ExtraNames);
      case RootMember::ExtraEpisodeItems:
        list_ = &header_.extraEpisodeItems;
        return Open(Frame::ExtraNames);
      default:
        return Skip();
    }
  }

  // The record whose member is being read (top() is RecordObject).
  DataRecord& record() {
    if (depth_ == kSpellDepth) return spell_;
    return *episode_;
  }
  // The member being read is one of the spell's "Episodes..." members.
  bool NamesEpisodes() const { return depth_ == kSpellDepth && name_.starts_with(kEpisodesMember); }

  std::string_view textOf(const char* text, rapidjson::SizeType length) const {
    return escapes_ ? UpToNul(text, length) : std::string_view(text, length);
  }

  bool Exceeds() {
    if (depth_ + skipDepth_ < nestingLimit_) return false;
    tooDeep_ = true;
    return true;
  }

  bool Open(Frame frame) {
    frames_[depth_++] = frame;
    return true;
  }
  bool Skip() {
    ++skipDepth_;
    return true;
  }
  bool End() {
    if (skipDepth_ > 0) {
      --skipDepth_;
    } else {
      --depth_;
    }
    return true;
  }
  Frame top() const { return frames_[depth_ - 1]; }

  Spell& spell_;
  const size_t nestingLimit_;
  const bool escapes_;
  bool tooDeep_ = false;
  RequestHeader header_;
  std::array<Frame, 5> frames_{};
  size_t depth_ = 0;
  size_t skipDepth_ = 0;  // open containers being passed over
  RootMember pending_ = RootMember::Other;
  bool rootSeen_ = false;
  bool groupRead_ = false;
  bool groupIsString_ = false;
  bool spellRead_ = false;
  bool extraSpellRead_ = false;
  bool extraEpisodeRead_ = false;
  std::string_view name_;  // the member name being read within a record
  Episode* episode_ = nullptr;
  StringList* list_ = nullptr;  // the list an array's string elements go to
};

// The copy of the request that is parsed in place: on the stack for the
// usual sizes. Zeroed bytes follow it for the plain scanner's word reads.
class RequestCopy {
 public:
  explicit RequestCopy(const char* text) : size_(std::strlen(text) + 1) {
    const size_t room = size_ + PlainJsonScanner::kPadding;
    if (room > inline_.size()) heap_ = std::make_unique<char[]>(room);
    refill(text);
    std::memset(data() + size_, 0, PlainJsonScanner::kPadding);
    escapes_ = std::memchr(text, '\\', size_) != nullptr;
  }
  char* data() { return heap_ ? heap_.get() : inline_.data(); }
  bool escapes() const { return escapes_; }
  void refill(const char* text) { std::memcpy(data(), text, size_); }

 private:
  size_t size_;
  bool escapes_ = false;
  std::array<char, 4096> inline_;
  std::unique_ptr<char[]> heap_;
};

template <unsigned Flags>
bool Parse(char* text, SpellReader& handler) {
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
  rapidjson::InsituStringStream stream(text);
  reader.Parse<Flags | rapidjson::kParseInsituFlag>(stream, handler);
  return !reader.HasParseError();
}

// Empties a spell the reader had begun to fill.
void Reset(Spell& spell) {
  static_cast<DataRecord&>(spell) = DataRecord();
  spell.episodes.clear();
}

}  // namespace

// The recursive parser is the faster one, but its call stack grows with the
// nesting. Real requests nest five levels deep; a text that nests deeper than
// the limit is read again from the start by the iterative parser, which
// accepts exactly the same texts with a flat call stack.
//
// Before either, a text without a backslash is tried with the plain scanner,
// which reads the usual requests for less; a text it gives up on is read
// again from the start by RapidJSON.
std::optional<RequestHeader> ReadRequest(const char* text, Spell& spell) {
  constexpr size_t kRecursiveNestingLimit = 64;
  RequestCopy copy(text);
  if (!copy.escapes()) {
    SpellReader handler(spell, kRecursiveNestingLimit, false);
    if (PlainJsonScanner::Scan(copy.data(), handler) == PlainJsonScanner::Result::Read) {
      if (!handler.complete()) return std::nullopt;
      return std::move(handler.header());
    }
    Reset(spell);
  }
  {
    SpellReader handler(spell, kRecursiveNestingLimit, copy.escapes());
    const bool parsed =
        Parse<kJsonParseFlags & ~rapidjson::kParseIterativeFlag>(copy.data(), handler);
    if (!handler.tooDeep()) {
      if (!parsed || !handler.complete()) return std::nullopt;
      return std::move(handler.header());
    }
  }
  Reset(spell);
  copy.refill(text);
  SpellReader handler(spell, static_cast<size_t>(-1), copy.escapes());
  if (!Parse<kJsonParseFlags>(copy.data(), handler) || !handler.complete()) return std::nullopt;
  return std::move(handler.header());
}

}  // namespace hrg
