#pragma once

// Memory that ends right before an inaccessible page, so that any read or
// write past its end faults at once, and whose bytes before the start hold a
// known pattern, so that a write before it is seen too.

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace hrg::testing {

class GuardedMemory {
 public:
  static constexpr unsigned char kPattern = 0xA5;

  explicit GuardedMemory(size_t size) : size_(size) {
    const size_t page = PageSize();
    // One spare page in front holds the pattern even when size is a whole
    // number of pages.
    accessible_ = (size + page - 1) / page * page + page;
    mapping_ = MapGuarded(accessible_, page);
    if (mapping_ == nullptr) throw std::bad_alloc();
    data_ = mapping_ + accessible_ - size;
    std::memset(mapping_, kPattern, accessible_);
    total_ = accessible_ + page;
  }

  // Text and its NUL, ending at the guard page.
  static GuardedMemory Text(std::string_view text) {
    GuardedMemory memory(text.size() + 1);
    std::memcpy(memory.data(), text.data(), text.size());
    memory.data()[text.size()] = '\0';
    return memory;
  }

  GuardedMemory(GuardedMemory&& other) noexcept
      : mapping_(other.mapping_),
        data_(other.data_),
        size_(other.size_),
        accessible_(other.accessible_),
        total_(other.total_) {
    other.mapping_ = nullptr;
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;
  ~GuardedMemory() {
    if (mapping_ != nullptr) Unmap(mapping_, total_);
  }

  char* data() { return data_; }
  size_t size() const { return size_; }

  // True when no byte in front of the memory was changed.
  bool FrontIntact() const {
    for (const char* p = mapping_; p < data_; ++p) {
      if (static_cast<unsigned char>(*p) != kPattern) return false;
    }
    return true;
  }

  // True when the memory itself still holds only the pattern.
  bool Untouched() const {
    for (size_t i = 0; i < size_; ++i) {
      if (static_cast<unsigned char>(data_[i]) != kPattern) return false;
    }
    return true;
  }

 private:
#if defined(_WIN32)
  static size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }
  // `accessible` bytes, then one page that any access faults on.
  static char* MapGuarded(size_t accessible, size_t page) {
    void* mapping =
        VirtualAlloc(nullptr, accessible + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous;
    if (mapping == nullptr) return nullptr;
    if (!VirtualProtect(static_cast<char*>(mapping) + accessible, page, PAGE_NOACCESS, &previous)) {
      VirtualFree(mapping, 0, MEM_RELEASE);
      return nullptr;
    }
    return static_cast<char*>(mapping);
  }
  static void Unmap(char* mapping, size_t) { VirtualFree(mapping, 0, MEM_RELEASE); }
#else
  static size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
  // `accessible` bytes, then one page that any access faults on.
  static char* MapGuarded(size_t accessible, size_t page) {
    void* mapping = mmap(nullptr, accessible + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    if (mprotect(static_cast<char*>(mapping) + accessible, page, PROT_NONE) != 0) {
      munmap(mapping, accessible + page);
      return nullptr;
    }
    return static_cast<char*>(mapping);
  }
  static void Unmap(char* mapping, size_t total) { munmap(mapping, total); }
#endif

  char* mapping_ = nullptr;
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t accessible_ = 0;
  size_t total_ = 0;
};

}  // namespace hrg::testing
