#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

namespace hrg {

// A sequence that never moves its elements: they live in chunks of 4, 8, 16,
// 32, ... elements, so that element i is found with a bit count and a shift
// and adding one never relocates another. The chunk pointers are held in
// place (40 chunks hold more elements than memory can), which saves a
// dependent load on every search of a large table.
template <typename T>
class StableChunks {
  static constexpr unsigned kFirstChunkBits = 2;
  static constexpr size_t kMaxChunks = 40;

 public:
  size_t size() const { return size_; }

  T& operator[](size_t index) {
    assert(index < size_);
    return *place(index);
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return *place(index);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    const Where where = WhereOf(size_);
    if (where.chunk == chunkCount_) {
      if (chunkCount_ == kMaxChunks) throw std::length_error("table too large");
      chunks_[chunkCount_] = std::allocator<T>().allocate(ChunkSize(chunkCount_));
      ++chunkCount_;
    }
    T* element = chunks_[where.chunk] + where.offset;
    std::construct_at(element, std::forward<Args>(args)...);
    ++size_;
    return *element;
  }

  void clear() {
    for (size_t index = 0; index < size_; ++index) std::destroy_at(place(index));
    for (size_t chunk = 0; chunk < chunkCount_; ++chunk) {
      std::allocator<T>().deallocate(chunks_[chunk], ChunkSize(chunk));
    }
    chunkCount_ = 0;
    size_ = 0;
  }

  void swap(StableChunks& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(chunkCount_, other.chunkCount_);
    std::swap(size_, other.size_);
  }

  StableChunks() = default;
  StableChunks(const StableChunks&) = delete;
  StableChunks& operator=(const StableChunks&) = delete;
  ~StableChunks() { clear(); }

 private:
  struct Where {
    size_t chunk;
    size_t offset;
  };
  static size_t ChunkSize(size_t chunk) { return size_t{1} << (chunk + kFirstChunkBits); }
  static Where WhereOf(size_t index) {
    const size_t shifted = index + (size_t{1} << kFirstChunkBits);
    const size_t chunk = std::bit_width(shifted) - 1 - kFirstChunkBits;
    return {chunk, shifted - ChunkSize(chunk)};
  }
  T* place(size_t index) const {
    const Where where = WhereOf(index);
    return chunks_[where.chunk] + where.offset;
  }

  std::array<T*, kMaxChunks> chunks_{};
  size_t chunkCount_ = 0;
  size_t size_ = 0;
};

}  // namespace hrg
