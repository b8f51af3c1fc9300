#include "plugin/requestreader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "plugin/json.h"
#include "plugin/protocolnames.h"

namespace hrg {
namespace {

constexpr std::string_view kGroupMember = "Group";
constexpr size_t kArrayRoom = 8;
constexpr std::string_view kSpellMember = "Spell";
constexpr std::string_view kExtraSpellItemsMember = "ExtraSpellItems";
constexpr std::string_view kExtraEpisodeItemsMember = "ExtraEpisodeItems";

// Names and texts are NUL-terminated texts: an escaped NUL ends them. Most
// are a few bytes long, where a library search costs more than a loop.
std::string_view TextOf(const char* text, rapidjson::SizeType length) {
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

// The name of the member being read. RapidJSON hands a name over only for
// the length of the call, so it is kept until the value arrives: in place
// for the usual short names, in a string otherwise.
class MemberName {
 public:
  void assign(std::string_view name) {
    if (name.size() <= inline_.size()) {
      std::copy(name.begin(), name.end(), inline_.begin());
      text_ = std::string_view(inline_.data(), name.size());
    } else {
      long_.assign(name);
      text_ = long_;
    }
  }
  std::string_view text() const { return text_; }

 private:
  std::array<char, 32> inline_;
  std::string long_;
  std::string_view text_;
};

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
class SpellReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SpellReader> {
 public:
  explicit SpellReader(Spell& spell) : spell_(spell) {}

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
    const std::string_view value = TextOf(text, length);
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
        if (!NamesEpisodes()) record().item(name_.text()) = value;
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
      name_.assign(TextOf(text, length));
    }
    return true;
  }
  bool StartObject() {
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
    if (skipDepth_ > 0 || depth_ == 0) return Skip();
    switch (top()) {
      case Frame::Root:
        return StartRootArray();
      case Frame::RecordObject:
        if (NamesEpisodes()) return Open(Frame::EpisodeArray);
        list_ = &record().arrayItem(name_.text());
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
  bool NamesEpisodes() const {
    return depth_ == kSpellDepth && name_.text().starts_with(kEpisodesMember);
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
  MemberName name_;  // the member name being read within a record
  Episode* episode_ = nullptr;
  StringList* list_ = nullptr;  // the list an array's string elements go to
};

}  // namespace

std::optional<RequestHeader> ReadRequest(const char* text, Spell& spell) {
  SpellReader handler(spell);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
  rapidjson::StringStream stream(text);
  reader.Parse<kJsonParseFlags>(stream, handler);
  if (reader.HasParseError() || !handler.complete()) return std::nullopt;
  return std::move(handler.header());
}

}  // namespace hrg
