#include "serve/tableset.h"

#include <ctime>
#include <map>

#include "host.h"
#include "json.h"
#include "refdata/tablefilereader.h"
#include "sha256.h"

namespace hrg::cli {
namespace {

// The code type of Code.csv's HRG rows, the one the engine reads.
constexpr std::string_view kHrgCodeType = "HRG6";
constexpr int kCodeTextFields = 4;

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Every HRG text of Code.csv, read as the engine reads the file (records of
// exactly four fields, a later row of a code replacing an earlier one), with
// the engine's own texts over them.
std::string HrgTextsJson(const std::string& prefix, const ReferenceData& data) {
  std::map<std::string, std::string> texts;
  TableFileReader reader;
  if (reader.Open(prefix + kCodeTextsFile, data.tableKey, TableFileOptions{})) {
    while (reader.ReadRecord() == kCodeTextFields) {
      const std::vector<std::string>& fields = reader.fields();
      if (fields[0] == kHrgCodeType) texts[fields[2]] = fields[3];
    }
  }
  for (const auto& [code, text] : data.codeTexts) texts[code] = text;
  rapidjson::StringBuffer json;
  rapidjson::Writer<rapidjson::StringBuffer> writer(json);
  writer.StartObject();
  for (const auto& [code, text] : texts) {
    writer.Key(code.data(), static_cast<rapidjson::SizeType>(code.size()));
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  writer.EndObject();
  return std::string(json.GetString(), json.GetSize());
}

}  // namespace

std::shared_ptr<const TableSet> TableSet::Prepare(const std::string& directory,
                                                  const std::string& key,
                                                  std::vector<std::string>& reasons) {
  std::shared_ptr<TableSet> set(new TableSet());
  set->directory_ = DirectoryPrefix(directory);
  // Digested before the load, which reads the same files after them.
  for (const char* file : kTableFiles) {
    set->files_.push_back({file, Sha256FileHex(set->directory_ + file)});
  }
  set->processor_ = std::make_unique<Processor>();
  const PrepareOutcome outcome = PrepareProcessor(*set->processor_, set->directory_, key);
  if (!outcome.ok()) {
    reasons = DescribePrepareFailure(outcome, directory, set->processor_->referenceData());
    return nullptr;
  }
  set->preparedAt_ = std::chrono::steady_clock::now();
  set->preparedAtUtc_ = UtcNow();
  std::vector<char> buffer;
  set->schema_ = ProduceWhole(
      [&set](char* output, uint64_t length) { return set->processor_->GetSchema(output, length); },
      buffer);
  set->hrgTexts_ = HrgTextsJson(set->directory_, set->processor_->referenceData());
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
