// hrg check: explains whether a reference-data directory is usable.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "host.h"
#include "provenance.h"
#include "records/text.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefile.h"
#include "refdata/tablefilereader.h"
#include "refdatacheck.h"

namespace hrg::cli {
namespace {

struct CheckOptions {
  std::string directory = DefaultRefdataDirectory();
  std::string key;
};

struct TableFile {
  const char* name;
  bool (*load)(ReferenceData&, hrg::TableFile, std::string*);
  bool header;
};

constexpr TableFile kTableFiles[] = {
    {kValidationListsFile, LoadValidationLists, false},
    {kCodeListsFile, LoadCodeLists, false},
    {kRulesFile, LoadRules, false},
    {kTriggersFile, LoadTriggers, true},
    {kCombinationsFile, LoadCombinations, true},
    {kCodeTextsFile, LoadCodeTexts, false},
};

constexpr const char* kRuleTypeNames[] = {"DATAITEMINLIST",
                                          "NESTEDDATAITEMINLIST",
                                          "DGVPINLIST",
                                          "NESTEDDGVPINLIST",
                                          "TRUE",
                                          "SUMLISTVALUES",
                                          "SUMDISTINCTVALUES",
                                          "RELDATAITEMINLIST",
                                          "ALLDATAITEMINLIST",
                                          "NEXTDATAITEMINLIST"};

bool IsRuleType(std::string text) {
  ToUpperAscii(text);
  for (const char* name : kRuleTypeNames) {
    if (text == name) return true;
  }
  return false;
}

bool HasRule(const ReferenceData& data, const std::string& name) {
  return FindTextPtr(data.rules, name) != nullptr;
}

// Why a record of `file` raises a LoadError against the tables loaded before
// it; empty when it does not.
std::string DanglingReference(const char* file, const std::vector<std::string>& fields,
                              const ReferenceData& data) {
  const std::string_view name(file);
  if (name == kRulesFile && fields.size() == 7 && !fields[0].empty() && IsRuleType(fields[1]) &&
      !fields[6].empty() && fields[6] != "Default" && !data.findCodeList(fields[6])) {
    return "rule \"" + fields[0] + "\" names code list \"" + fields[6] + "\", which " +
           kCodeListsFile + " lacks";
  }
  if (name == kTriggersFile && fields.size() >= 8 && !fields[4].empty()) {
    for (const size_t column : {size_t{3}, size_t{6}}) {
      if (!HasRule(data, fields[column])) {
        return std::string(column == 3 ? "rule" : "gate rule") + " \"" + fields[column] +
               "\" is not defined in " + kRulesFile;
      }
    }
  }
  if (name == kCombinationsFile && fields.size() == 3 && !fields[0].empty() &&
      !HasRule(data, fields[1])) {
    return "rule \"" + fields[1] + "\" is not defined in " + kRulesFile;
  }
  return {};
}

std::string JoinRecord(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
  return text;
}

// Finds the record that raised the LoadError: reads the file again and
// checks each record against the tables loaded before it.
void ReportLoadErrorRecord(const TableFile& file, const TableFolder& folder,
                           const ReferenceData& data) {
  TableFileReader reader;
  TableFileOptions options;
  options.skipHeader = file.header;
  if (!reader.Open(folder.Open(file.name), data.tableKey, options)) return;
  long line = file.header ? 2 : 1;
  for (int count = reader.ReadRecord(); count > 0; count = reader.ReadRecord()) {
    const std::vector<std::string>& fields = reader.fields();
    const std::string reason = DanglingReference(file.name, fields, data);
    if (!reason.empty()) {
      std::printf("      at line %ld: %s\n      record: %s\n", line, reason.c_str(),
                  JoinRecord(fields).c_str());
      return;
    }
    for (const std::string& field : fields)
      line += static_cast<long>(std::count(field.begin(), field.end(), '\n'));
    ++line;
  }
}

template <typename Map>
size_t InnerSize(const Map& map) {
  size_t total = 0;
  for (const auto& entry : map) total += entry.second.size();
  return total;
}

void PrintTableSizes(const ReferenceData& data) {
  size_t definitions = 0;
  for (const auto& entry : data.rules) definitions += entry.second.definitions.size();
  size_t kinds = 0, values = 0, groups = 0, entries = 0;
  for (const auto& setting : data.triggers) {
    kinds += setting.second.size();
    for (const auto& kind : setting.second) {
      values += kind.second.size();
      for (const auto& value : kind.second) {
        groups += value.second.size();
        for (const TriggerGroup& group : value.second) entries += group.entries.size();
      }
    }
  }
  std::printf("tables:\n");
  std::printf("  validation lists  %zu lists, %zu codes\n", data.validationLists.size(),
              InnerSize(data.validationLists));
  std::printf("  code lists        %zu lists, %zu codes\n", data.codeLists.size(),
              InnerSize(data.codeLists));
  std::printf("  rules             %zu rules, %zu definitions\n", data.rules.size(), definitions);
  std::printf("  triggers          %zu settings, %zu kinds, %zu values, %zu groups, %zu entries\n",
              data.triggers.size(), kinds, values, groups, entries);
  std::printf("  combinations      %zu codes, %zu entries\n", data.combinations.size(),
              InnerSize(data.combinations));
  std::printf("  code texts        %zu texts\n", data.codeTexts.size());
}

// Loads the files one by one as the plug-in does, all from one folder,
// reporting each; false when any is missing or unreadable or a LoadError (or
// running out of memory) stops the load.
bool LoadAndReport(const std::string& prefix, ReferenceData& data) {
  bool usable = true;
  std::printf("files:\n");
  const TableFolder folder(prefix);
  for (const TableFile& file : kTableFiles) {
    const std::string path = prefix + file.name;
    hrg::TableFile opened = folder.Open(file.name);
    if (opened.missing()) {
      std::printf("  %-30s MISSING (%s)\n", file.name, path.c_str());
      file.load(data, std::move(opened), nullptr);  // empties the table, as a load would
      usable = false;
      continue;
    }
    const uint64_t size = opened.size();
    const bool isOpen = opened.isOpen();
    std::string problem;
    try {
      if (!file.load(data, std::move(opened), &problem)) {
        if (isOpen) {
          std::printf("  %-30s %10ju bytes  UNREADABLE: %s\n", file.name,
                      static_cast<uintmax_t>(size), problem.c_str());
        } else {
          std::printf("  %-30s UNREADABLE: %s\n", file.name, problem.c_str());
        }
        usable = false;
        continue;
      }
    } catch (const LoadError& loadError) {
      std::printf("  %-30s %10ju bytes  LoadError: %s\n", file.name, static_cast<uintmax_t>(size),
                  loadError.what());
      ReportLoadErrorRecord(file, folder, data);
      std::printf("  (the plug-in stops loading here: the files after it are not read)\n");
      return false;
    } catch (const std::bad_alloc&) {
      std::printf("  %-30s %10ju bytes  OUT OF MEMORY while loading\n", file.name,
                  static_cast<uintmax_t>(size));
      std::printf("  (the plug-in's preparation fails here and keeps its earlier tables)\n");
      return false;
    }
    std::printf("  %-30s %10ju bytes  ok\n", file.name, static_cast<uintmax_t>(size));
  }
  return usable;
}

int RunCheck(const CheckOptions& options) {
  const std::string prefix = DirectoryPrefix(options.directory);
  ReferenceData data;
  data.tableKey = ResolveTableKey(options.key);
  std::printf("reference data: %s\n", prefix.c_str());
  for (const std::string& line : ProvenanceLines(TableProvenance(prefix))) {
    std::printf("%s\n", line.c_str());
  }
  const bool loaded = LoadAndReport(prefix, data);
  PrintTableSizes(data);
  if (!loaded) {
    std::printf("result: NOT usable (the plug-in's preparation fails)\n");
    return 1;
  }
  const PrepareOutcome outcome = PrepareHost(prefix, data.tableKey);
  std::printf("modes:\n");
  // With a wrong key every list is missing: the first reason per mode says enough.
  const bool nearlyEmpty = TablesLookEmpty(data);
  bool allModes = true;
  for (const std::string& name : RegisteredModes()) {
    const bool failed = std::find(outcome.failedModes.begin(), outcome.failedModes.end(), name) !=
                        outcome.failedModes.end();
    allModes = allModes && !failed;
    const std::vector<std::string> lines =
        DescribeModeCheck(*FindMode(name), !failed, data, nearlyEmpty);
    std::printf("  %-4s %s\n", name.c_str(), lines.front().c_str());
    for (size_t i = 1; i < lines.size(); ++i) std::printf("       %s\n", lines[i].c_str());
  }
  if (!allModes && nearlyEmpty) {
    std::printf("  (the tables are nearly empty: is the table key right?)\n");
  }
  std::printf("result: %s\n", allModes ? "usable" : "NOT usable (a mode cannot be initialised)");
  return allModes ? 0 : 1;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = app.add_subcommand(
      "check",
      "Check a reference-data directory: each file, a LoadError with the record behind it, the "
      "table sizes, and for each mode whether it can be initialised and what it lacks");
  command->add_option("directory", options->directory, kRefdataOptionHelp);
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->callback([options, &exitCode] { exitCode = RunCheck(*options); });
}

}  // namespace hrg::cli
