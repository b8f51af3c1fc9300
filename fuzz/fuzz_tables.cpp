// TableFileReader and the six loaders on arbitrary file bytes. The first byte
// chooses the loader (or the bare reader), whether the bytes are enciphered
// first (the loader then reads them as plaintext) or read as they are, and
// whether the reader skips a header. Every other table comes from a small
// valid data set, so that rows naming lists and rules can resolve.

#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzzdata.h"
#include "refdata/codelists.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefile.h"
#include "refdata/tablefilereader.h"
#include "refdata/tablefilewriter.h"

namespace {

using Loader = bool (*)(hrg::ReferenceData&, hrg::TableFile, std::string*);
constexpr Loader kLoaders[] = {hrg::LoadValidationLists, hrg::LoadCodeLists,    hrg::LoadRules,
                               hrg::LoadTriggers,        hrg::LoadCombinations, hrg::LoadCodeTexts};
constexpr unsigned kLoaderCount = sizeof(kLoaders) / sizeof(kLoaders[0]);

using hrg::fuzz::Check;

// Follows every pointer between the tables, so that one into a freed or
// never-filled table is caught.
void Walk(const hrg::ReferenceData& data) {
  size_t seen = 0;
  for (const auto& [name, rule] : data.rules) {
    for (const hrg::RuleDefinition& definition : rule.definitions) {
      if (definition.list != nullptr) seen += definition.list->size();
    }
  }
  for (const auto& [setting, kinds] : data.triggers) {
    for (const auto& [kind, values] : kinds) {
      for (const auto& [value, groups] : values) {
        for (const hrg::TriggerGroup& group : groups) {
          Check(group.gate != nullptr);
          seen += group.gate->definitions.size();
          for (const hrg::TriggerEntry& entry : group.entries) {
            Check(entry.rule != nullptr);
            seen += entry.rule->definitions.size();
          }
        }
      }
    }
  }
  for (const auto& [code, entries] : data.combinations) {
    for (const hrg::CombinationEntry& entry : entries) {
      Check(entry.rule != nullptr);
      seen += entry.rule->definitions.size();
    }
  }
  hrg::QualifierLists qualifiers;
  hrg::BuildQualifierLists(qualifiers, data);
  Check(seen < SIZE_MAX);
}

void ReadAll(const std::string& path, bool skipHeader) {
  hrg::TableFileReader reader;
  hrg::TableFileOptions options;
  options.skipHeader = skipHeader;
  if (!reader.Open(path, hrg::kDefaultTableKey, options)) return;
  while (reader.ReadRecord() != 0) {
    Check(!reader.fields().empty());
    Check(reader.fields().size() <= hrg::TableFileReader::kMaxRecordFields);
  }
  Check(reader.ReadRecord() == 0);  // the end stays the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned choice = data[0] & 7;
  const bool encipher = (data[0] & 8) != 0;
  const bool skipHeader = (data[0] & 16) != 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (encipher) bytes = hrg::EncipherTable(bytes, hrg::kDefaultTableKey);

  static const std::string path =
      hrg::fuzz::SmallDataDir() + "input-" + std::to_string(getpid()) + ".csv.enc";
  hrg::fuzz::WriteFile(path, bytes);
  ReadAll(path, skipHeader);
  if (choice >= kLoaderCount) return 0;

  hrg::ReferenceData tables;
  tables.Load(hrg::fuzz::SmallDataDir());
  try {
    std::string problem;
    Check(kLoaders[choice](tables, hrg::OpenTableFile(path), &problem) == problem.empty());
  } catch (const hrg::LoadError&) {
    // A dangling reference: the tables are left for the caller to discard,
    // but none of them may point into a freed table.
  }
  Walk(tables);
  return 0;
}
