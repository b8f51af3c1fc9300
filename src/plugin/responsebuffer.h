#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hrg {

// The character sink of the response and schema writers over a host buffer.
// Every character is counted; only those that fit are stored. Flush ends the
// text with a NUL: after the text when there is room, otherwise in the last
// place of the buffer (the text is then cut). Usable as a RapidJSON output
// stream. The buffer must hold at least one character.
class ResponseBuffer {
 public:
  using Ch = char;

  ResponseBuffer(char* buffer, uint64_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void Put(char c) {
    if (position_ < capacity_) buffer_[position_] = c;
    ++position_;
  }

  // The same as Put for each of `length` characters, in one copy.
  void Write(const char* text, size_t length) {
    if (length == 0) return;
    if (position_ < capacity_) {
      const uint64_t room = capacity_ - position_;
      std::memcpy(buffer_ + position_, text, length < room ? length : room);
    }
    position_ += length;
  }

  // Direct access for a writer that knows an upper bound of what it is about
  // to store: the next free place when at least `count` places are free,
  // otherwise nullptr. The caller stores at most `count` characters there and
  // then counts those it stored with Commit.
  char* Reserve(uint64_t count) {
    if (position_ >= capacity_ || capacity_ - position_ < count) return nullptr;
    return buffer_ + position_;
  }

  void Commit(uint64_t stored) { position_ += stored; }

  // Called once, when the root object is closed.
  void Flush() {
    if (position_ < capacity_) {
      buffer_[position_] = '\0';
      ++position_;
    } else {
      buffer_[capacity_ - 1] = '\0';
    }
  }

  uint64_t position() const { return position_; }

 private:
  char* buffer_;
  uint64_t capacity_;
  uint64_t position_ = 0;
};

// The int handed back to the host for a final position: the position itself,
// or INT_MAX when it is larger. INT_MAX thus reads as "at least INT_MAX
// characters"; the low 32 bits of a larger position could instead look like
// a short, complete response.
int ResultOfPosition(uint64_t position);

}  // namespace hrg
