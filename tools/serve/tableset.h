#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/processor.h"
#include "provenance.h"

namespace hrg::cli {

// A processor of its own, prepared from one reference-data directory, and
// what describes its tables. Nothing changes once it is made: requests share
// it, and the processor's Process and GetSchema may run on many threads at
// once. It is never prepared again, so preparation cannot overlap them.
class TableSet {
 public:
  // Prepares a new processor from `directory` with the table key `key`. Null
  // when the tables are not usable in every mode, with one line per reason
  // in `reasons`.
  static std::shared_ptr<const TableSet> Prepare(const std::string& directory,
                                                 const std::string& key,
                                                 std::vector<std::string>& reasons);

  // The registry points into the processor.
  TableSet(const TableSet&) = delete;
  TableSet& operator=(const TableSet&) = delete;

  Processor& processor() const { return *processor_; }
  // As named at preparation, ending with '/'.
  const std::string& directory() const { return provenance_.directory; }
  // The engine and the table files with their SHA-256.
  const Provenance& provenance() const { return provenance_; }
  // The schema document of the prepared modes.
  const std::string& schema() const { return schema_; }
  // A JSON object from HRG to its text in Code.csv: the engine keeps only
  // the texts of the HRGs it assigns itself (chapter "UZ"), so the other
  // texts of the file's HRG rows are read here once.
  const std::string& hrgTexts() const { return hrgTexts_; }
  std::chrono::steady_clock::time_point preparedAt() const { return preparedAt_; }
  // The wall-clock time of preparation, as "2027-01-03T20:15:00Z".
  const std::string& preparedAtUtc() const { return preparedAtUtc_; }

 private:
  TableSet() = default;

  std::unique_ptr<Processor> processor_;
  Provenance provenance_;
  std::string schema_;
  std::string hrgTexts_;
  std::chrono::steady_clock::time_point preparedAt_;
  std::string preparedAtUtc_;
};

// The tables in service, replaced as a whole. A request takes the current set
// once and keeps it to its end, so a replacement never changes a request
// under way; the set replaced goes with the last request that holds it.
class ServedTables {
 public:
  explicit ServedTables(std::shared_ptr<const TableSet> first) : current_(std::move(first)) {}

  std::shared_ptr<const TableSet> current() const;
  void Replace(std::shared_ptr<const TableSet> next);
  // How many times the tables were replaced.
  int replacements() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const TableSet> current_;
  int replacements_ = 0;
};

}  // namespace hrg::cli
