#include "serve/tableset.h"

#include "host.h"
#include "hrgtexts.h"
#include "json.h"

namespace hrg::cli {
namespace {

// A JSON object from each HRG of Code.csv to its text.
std::string HrgTextsJson(const std::string& path, const std::string& key) {
  rapidjson::StringBuffer json;
  rapidjson::Writer<rapidjson::StringBuffer> writer(json);
  writer.StartObject();
  for (const auto& [code, text] : ReadHrgTexts(path, key)) {
    WriteString(writer, code);
    WriteString(writer, text);
  }
  writer.EndObject();
  return std::string(json.GetString(), json.GetSize());
}

}  // namespace

std::shared_ptr<const TableSet> TableSet::Prepare(const std::string& directory,
                                                  const std::string& key,
                                                  std::vector<std::string>& reasons) {
  std::shared_ptr<TableSet> set(new TableSet());
  // Digested before the load, which reads the same files after them.
  set->provenance_ = TableProvenance(directory);
  set->processor_ = std::make_unique<Processor>();
  const PrepareOutcome outcome = PrepareProcessor(*set->processor_, set->directory(), key);
  if (!outcome.ok()) {
    reasons = DescribePrepareFailure(outcome, directory, set->processor_->referenceData());
    return nullptr;
  }
  set->preparedAt_ = std::chrono::steady_clock::now();
  set->preparedAtUtc_ = UtcTimestamp();
  std::vector<char> buffer;
  set->schema_ = ProduceWhole(
      [&set](char* output, uint64_t length) { return set->processor_->GetSchema(output, length); },
      buffer);
  set->hrgTexts_ =
      HrgTextsJson(set->directory() + kCodeTextsFile, set->processor_->referenceData().tableKey);
  return set;
}

std::shared_ptr<const TableSet> ServedTables::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void ServedTables::Replace(std::shared_ptr<const TableSet> next) {
  {
    std::lock_guard lock(mutex_);
    current_.swap(next);
    ++replacements_;
  }
  // `next` now holds the replaced set: when no request holds it any more, it
  // is destroyed here, outside the lock.
}

int ServedTables::replacements() const {
  std::lock_guard lock(mutex_);
  return replacements_;
}

}  // namespace hrg::cli
