#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hrg {

// A 512-bit filter of texts, by their filter keys (TextProbe::FilterKeyOf):
// two bits per text added since the last clear(); a text whose two bits are
// not both set is absent, so the filter never rules out a text that was
// added. With two bits per text, a list of 30 codes lets about one absent
// code in a hundred through.
//
// The bits come from one multiply of the text's word and length rather than
// from a table's hash: a search tests the filter before it makes the probe,
// and most searches end there. Texts longer than the word that share their
// first 8 bytes and length share their bits, which costs only a search of the
// index behind the filter.
class TextFilter {
 public:
  static constexpr size_t kBits = 512;

  void add(uint64_t filterKey) {
    for (unsigned which = 0; which < 2; ++which) {
      const size_t bit = Bit(filterKey, which);
      words_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
  }
  bool mayHold(uint64_t filterKey) const {
    const size_t first = Bit(filterKey, 0);
    const size_t second = Bit(filterKey, 1);
    return ((words_[first >> 6] >> (first & 63)) & (words_[second >> 6] >> (second & 63)) & 1) != 0;
  }
  void clear() { words_ = {}; }
  void swap(TextFilter& other) noexcept { words_.swap(other.words_); }

 private:
  static size_t Bit(uint64_t filterKey, unsigned which) {
    return static_cast<size_t>(filterKey >> (64 - 9 - 9 * which)) & (kBits - 1);
  }
  std::array<uint64_t, kBits / 64> words_{};
};

}  // namespace hrg
