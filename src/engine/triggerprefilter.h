#pragma once

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/inlinefirstlist.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/triggers.h"

namespace hrg {

// A long trigger list that every record is searched in (the burns and the
// global-exception lists) would cost a full evaluation of each gate, and of
// each entry behind a gate that holds, although a record meets almost none
// of them. Nearly every rule can hold only when one item of the record has a
// code of one of its lists (ListedCodeNeed): a membership test needs a
// member, a sum of at least one needs a listed term, a chain needs its main
// code, a positional test needs the code at the position. For the rules that
// scan an array item, the costly ones, the prefilter turns their lists into
// one table per array item, code -> the rules that code may satisfy, so that
// one pass over a record's codes tells which of them can hold at all. A
// search then evaluates only those (and every other rule); its result is the
// full search's, since evaluation only reads the record and a rule passed
// over could not have held.
class TriggerPrefilter {
 public:
  // The rules that may hold for one record, by their place in the list: for
  // each group its gate, then its entries.
  class Candidates {
   public:
    explicit Candidates(size_t places) : words_((places + 63) / 64, 0) {}
    bool test(size_t place) const { return (words_[place / 64] >> (place % 64)) & 1; }
    void set(size_t place) { words_[place / 64] |= uint64_t{1} << (place % 64); }

   private:
    boost::container::small_vector<uint64_t, 4> words_;
  };

  // Lists of fewer rules (gates and entries) than this are searched in full:
  // one look at each of a record's codes costs about what evaluating a few
  // dozen rules does, since the rules of a list searched for every record stay
  // cached.
  static constexpr size_t kDefaultMinRules = 16;

  // Reads the rules of `groups`, unless it has fewer than `minRules` rules.
  // The list, its rules and their code lists must stay as they are while the
  // prefilter is used (until the tables reload).
  void Build(const TriggerGroupList& groups, size_t minRules = kDefaultMinRules);
  void Reset() { *this = TriggerPrefilter(); }

  // Whether Build read this very list (and found it long enough to filter).
  bool builtFor(const TriggerGroupList& groups) const { return groups_ == &groups; }
  Candidates Collect(const DataRecord& record) const;

 private:
  // An item the rules read, and its codes: code -> places of the rules that a
  // record with this code in the item may satisfy. Most of a record's codes
  // are in none of the lists; a filter of two bits per code, both in one word
  // and sized to about one bit in eight set, turns nearly all of them away
  // with one read before the search.
  struct Source {
    std::string item;         // an array item
    uint64_t itemDigest = 0;  // DataRecord::DigestOf(item)
    // Most codes are in one rule's list: its place is held in the entry.
    TextMap<InlineFirstList<uint32_t>> places;
    // The codes again, as an open-addressing table of their word and length
    // (linear probing, at most two thirds full): a code the filter lets
    // through then costs one line. A slot holds the place of a code of up to
    // 8 bytes that one rule lists; a longer code (those that share their
    // first 8 bytes and length share a slot) or one several rules list is
    // looked up in `places`.
    struct Slot {
      uint64_t word = 0;
      uint32_t lengthTag = 0;  // the code's length + 1; 0: the slot is free
      uint32_t place = 0;      // kSeePlaces: look the code up in `places`
    };
    static constexpr uint32_t kSeePlaces = UINT32_MAX;
    // All four set by Seal, which Build calls for every source it makes.
    std::vector<uint64_t> filter;
    unsigned filterShift = 64;
    std::vector<Slot> slots;
    unsigned slotShift = 64;

    // A key's filter word is chosen by its top bits, its two bits within the
    // word by the next twelve (the low bits of a product mix poorly).
    size_t FilterWord(uint64_t key) const { return key >> filterShift; }
    uint64_t FilterBits(uint64_t key) const {
      return uint64_t{1} << ((key >> (filterShift - 6)) & 63) |
             uint64_t{1} << ((key >> (filterShift - 12)) & 63);
    }
    bool FilterHas(uint64_t key) const {
      const uint64_t bits = FilterBits(key);
      return (filter[FilterWord(key)] & bits) == bits;
    }
    static uint32_t LengthTag(size_t length) {
      return static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX - 1)) + 1;
    }
    void Seal();
    // Marks the places of every code of `codes`; most codes end at the
    // filter, in the loop, and only the others search the slots.
    void MarkAll(const StringList& codes, Candidates& candidates) const {
      for (const std::string& code : codes) {
        const uint64_t word = TextProbe::WordOf(code);
        const uint64_t key = TextProbe::FilterKeyOfWord(word, code.size());
        if (FilterHas(key)) MarkListed(code, word, key, candidates);
      }
    }
    void MarkListed(std::string_view code, uint64_t word, uint64_t key,
                    Candidates& candidates) const;
  };

  Source& SourceFor(const std::string& item);
  void AddCodes(const CodeList& list, Source& source, uint32_t place);

  const TriggerGroupList* groups_ = nullptr;
  size_t placeCount_ = 0;
  // Places whose rules must always be evaluated.
  std::vector<uint32_t> unconditional_;
  std::vector<Source> sources_;
  size_t codeCount_ = 0;
};

}  // namespace hrg
