#pragma once

#include <cstdint>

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
