#pragma once

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/inlinefirstlist.h"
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
  // are in none of the lists; a filter of two bits per code, sized to about
  // one bit in eight set, turns nearly all of them away before the search.
  struct Source {
    std::string item;  // an array item
    // Most codes are in one rule's list: its place is held in the entry.
    TextMap<InlineFirstList<uint32_t>> places;
    // Both set by SealFilter, which Build calls for every source it makes.
    std::vector<uint64_t> filter;
    unsigned filterShift = 64;

    // The filter's two bits for a key: its top bits, then the next as many.
    uint64_t FirstBit(uint64_t key) const { return key >> filterShift; }
    uint64_t SecondBit(uint64_t key) const { return (key << (64 - filterShift)) >> filterShift; }
    bool FilterHas(uint64_t bit) const { return (filter[bit / 64] >> (bit % 64)) & 1; }
    void SealFilter();
    // Marks the places of every code of `codes`; most codes end at the
    // filter, in the loop, and only the others search the table.
    void MarkAll(const StringList& codes, Candidates& candidates) const {
      for (const std::string& code : codes) {
        const uint64_t key = TextProbe::FilterKeyOf(code);
        if (FilterHas(FirstBit(key)) && FilterHas(SecondBit(key))) MarkListed(code, candidates);
      }
    }
    void MarkListed(std::string_view code, Candidates& candidates) const;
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
