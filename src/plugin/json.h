#pragma once

// RapidJSON as the plug-in uses it. Include RapidJSON only through this
// header: it makes a broken RapidJSON precondition throw instead of aborting
// the host, and every translation unit must see the same definition.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

namespace hrg {

// A RapidJSON precondition failed (for example a string read from a value
// that is not a string). The plug-in checks JSON types before every access,
// so this is a programming error; it is thrown so that it can be caught at the
// export boundary rather than killing the host process.
class JsonContractError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void ThrowJsonContractError(const char* condition);

}  // namespace hrg

#ifdef RAPIDJSON_ASSERT
#error "RapidJSON must be included through plugin/json.h"
#endif
#define RAPIDJSON_ASSERT(condition) \
  (static_cast<bool>(condition) ? static_cast<void>(0) : ::hrg::ThrowJsonContractError(#condition))

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

namespace hrg {

// The C allocator, except that running out of memory throws std::bad_alloc:
// RapidJSON would otherwise carry on with a null pointer.
class JsonAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    return Checked(std::malloc(size));
  }
  void* Realloc(void* original, size_t, size_t newSize) {
    if (newSize == 0) {
      std::free(original);
      return nullptr;
    }
    return Checked(std::realloc(original, newSize));
  }
  static void Free(void* pointer) { std::free(pointer); }

 private:
  static void* Checked(void* pointer) {
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
  }
};

using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonAllocator>,
                               JsonAllocator>;
using JsonValue = JsonDocument::ValueType;

// Iterative parsing accepts exactly what the default parser accepts but keeps
// the call stack flat, so deeply nested input cannot overflow it.
inline constexpr unsigned kJsonParseFlags =
    rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

template <typename OutputStream>
using JsonWriter =
    rapidjson::Writer<OutputStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>;

// Texts for a JsonWriter: never a null pointer (RapidJSON does not accept
// one even for no text), and lengths beyond RapidJSON's 32-bit limit are cut
// rather than wrapped.
inline rapidjson::SizeType JsonLength(std::string_view text) {
  constexpr size_t kMaxLength = static_cast<rapidjson::SizeType>(-1);
  return static_cast<rapidjson::SizeType>(text.size() < kMaxLength ? text.size() : kMaxLength);
}

inline const char* JsonText(std::string_view text) { return text.empty() ? "" : text.data(); }

template <typename Writer>
void WriteJsonKey(Writer& writer, std::string_view name) {
  writer.Key(JsonText(name), JsonLength(name));
}

template <typename Writer>
void WriteJsonString(Writer& writer, std::string_view text) {
  writer.String(JsonText(text), JsonLength(text));
}

template <typename Writer>
void WriteJsonStringMember(Writer& writer, std::string_view name, std::string_view text) {
  WriteJsonKey(writer, name);
  WriteJsonString(writer, text);
}

}  // namespace hrg
