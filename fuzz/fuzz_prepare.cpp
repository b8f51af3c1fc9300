// A whole preparation on one damaged table, as a host makes it: the first
// byte chooses which of the six tables comes from the input (its value modulo
// 6, in load order), the rest is that table's plain CSV text, which the
// target enciphers; the other five are the sample data's. The folder is
// prepared through CS_TryPrepare, then a request of every mode is grouped and
// the schema fetched, so that the modes' Init and their grouping run on the
// damaged tables. A preparation that fails keeps the tables of an earlier
// input, so its requests repeat what that input's run already grouped.

#include <hrg/plugin.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzzdata.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefilewriter.h"

namespace {

using hrg::fuzz::Check;

constexpr const char* kTables[] = {hrg::kValidationListsFile, hrg::kCodeListsFile,
                                   hrg::kRulesFile,           hrg::kTriggersFile,
                                   hrg::kCombinationsFile,    hrg::kCodeTextsFile};
constexpr unsigned kTableCount = sizeof(kTables) / sizeof(kTables[0]);
constexpr uint64_t kAnswerCapacity = 1 << 16;
constexpr uint64_t kSchemaCapacity = 1 << 20;
constexpr uint64_t kMinimumAnswerCapacity = 256;

struct Setting {
  hrg::fuzz::TemporaryFolder folder;
  std::vector<std::string> sampleTables;  // enciphered, in load order
  std::vector<std::string> requests;      // one or more of every mode
  unsigned damagedTable = 0;              // the table that differs from the sample
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setting& setting = TheSetting();
  for (const char* table : kTables) {
    setting.sampleTables.push_back(hrg::fuzz::ReadFile(std::string(HRG_SAMPLE_DIR) + table));
    hrg::fuzz::WriteFile(setting.folder.path() + table, setting.sampleTables.back());
  }
  for (const auto& entry : std::filesystem::directory_iterator(HRG_REQUEST_SEEDS)) {
    setting.requests.push_back(hrg::fuzz::ReadFile(entry.path().string()));
  }
  Check(!setting.requests.empty());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setting& setting = TheSetting();
  const unsigned table = data[0] % kTableCount;
  if (table != setting.damagedTable) {
    hrg::fuzz::WriteFile(setting.folder.path() + kTables[setting.damagedTable],
                         setting.sampleTables[setting.damagedTable]);
    setting.damagedTable = table;
  }
  const std::string plaintext(reinterpret_cast<const char*>(data) + 1, size - 1);
  hrg::fuzz::WriteFile(setting.folder.path() + kTables[table],
                       hrg::EncipherTable(plaintext, hrg::kDefaultTableKey));

  char message[512];
  const int prepared = CS_TryPrepare(setting.folder.path().c_str(), message, sizeof message);
  Check(prepared == 0 || prepared == 1);
  Check(std::strlen(message) < sizeof message);
  Check(prepared == 0 || message[0] == '\0');

  std::unique_ptr<char[]> answer(new char[kAnswerCapacity]);
  for (const std::string& request : setting.requests) {
    const int result = CS_Process(0, request.c_str(), answer.get(), kAnswerCapacity);
    hrg::fuzz::CheckAnswer(result, answer.get(), kAnswerCapacity, kMinimumAnswerCapacity);
  }
  std::unique_ptr<char[]> schema(new char[kSchemaCapacity]);
  hrg::fuzz::CheckAnswer(CS_GetSchema(schema.get(), kSchemaCapacity), schema.get(), kSchemaCapacity,
                         1);
  return 0;
}
