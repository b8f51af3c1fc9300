#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hrg::bench {

// A small deterministic generator (splitmix64): the same seed gives the same
// data set and requests on every machine and library version, which
// <random>'s distributions do not promise.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // Uniform in [0, bound); bound must be positive.
  uint64_t Below(uint64_t bound) { return Next() % bound; }
  // Uniform in [low, high].
  int64_t Between(int64_t low, int64_t high) {
    return low + static_cast<int64_t>(Below(static_cast<uint64_t>(high - low + 1)));
  }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& values) {
    return values[Below(values.size())];
  }

 private:
  uint64_t state_;
};

// The codes of the generated data set, which the request generator draws from
// so that requests look like real activity against these tables.
struct CodeUniverse {
  std::vector<std::string> diagnoses;      // ICD-10-shaped, letter and three digits
  std::vector<std::string> procedures;     // OPCS-4-shaped main codes
  std::vector<std::string> approachCodes;  // "Y" qualifier codes
  std::vector<std::string> siteCodes;      // "Z" qualifier codes
  std::map<std::string, std::vector<std::string>, std::less<>> validValues;  // per item
};

// How big the generated tables came out.
struct DataSetSize {
  size_t diagnosisCodes = 0;
  size_t procedureCodes = 0;
  size_t validationRows = 0;
  size_t codeListRows = 0;
  size_t rules = 0;
  size_t ruleDefinitionRows = 0;
  size_t triggerRows = 0;
  size_t combinationRows = 0;
  size_t codeTextRows = 0;
};

// A national-scale synthetic reference data set: about 20,000 diagnosis and
// 12,000 procedure codes, hierarchies for every code, 20,000 rules of every
// type, about 150,000 trigger rows over every setting and kind that the seven
// modes bind, and 5,000 combinations. Plain CSV in memory, keyed by the
// enciphered file name.
class NationalDataSet {
 public:
  explicit NationalDataSet(uint64_t seed);

  const CodeUniverse& codes() const { return codes_; }
  const DataSetSize& size() const { return size_; }
  const std::map<std::string, std::string>& tables() const { return tables_; }

  // Enciphers every table with `key` into `directory` (which must exist).
  // Returns an error text, empty on success.
  std::string WriteEnciphered(const std::string& directory, std::string_view key) const;

 private:
  CodeUniverse codes_;
  DataSetSize size_;
  std::map<std::string, std::string> tables_;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // The directory with a trailing separator, as preparation expects.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace hrg::bench
