// hrg check: explains whether a reference-data directory is usable. It reads
// every file and checks every mode whatever it finds on the way, so that one
// run names every fault, and says which faults follow from others.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commands.h"
#include "host.h"
#include "modes/modeprocessorbase.h"
#include "names.h"
#include "provenance.h"
#include "records/text.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefile.h"
#include "refdata/tablefilereader.h"
#include "refdatacheck.h"
#include "tablecheck.h"

namespace hrg::cli {
namespace {

// An empty key is passed to ResolveTableKey, which settles the one to use.
struct CheckOptions {
  std::string directory = DefaultRefdataDirectory();
  std::string key;
};

struct TableFile {
  const char* name;
  bool (*load)(ReferenceData&, hrg::TableFile, std::string*);
  bool header;
  FieldCountRule fields;
  // The file whose entries its records name (code lists, rules); null for none.
  const char* names;
};

constexpr size_t kAnyNumber = SIZE_MAX;

constexpr TableFile kTableFiles[] = {
    {kValidationListsFile, LoadValidationLists, false, {2, 2}, nullptr},
    {kCodeListsFile, LoadCodeLists, false, {3, 3}, nullptr},
    {kRulesFile, LoadRules, false, {7, 7}, kCodeListsFile},
    {kTriggersFile, LoadTriggers, true, {8, kAnyNumber}, kRulesFile},
    {kCombinationsFile, LoadCombinations, true, {3, 3}, kRulesFile},
    {kCodeTextsFile, LoadCodeTexts, false, {4, 4}, nullptr},
};

// Records of one LoadError named in full; the others are counted.
constexpr size_t kDanglingShown = 5;
// A table file is read whole for its shape up to this size; real ones are
// tens of megabytes.
constexpr uintmax_t kLargestShapeChecked = uintmax_t{512} << 20;

// Kept in upper case, because IsRuleType raises its text to upper case before comparing.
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

// Takes its argument by value, so raising the case leaves the caller's record as it was.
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

// Whether a record of RuleDefs.csv.enc defines a rule (when its list exists).
bool DefinesRule(const std::vector<std::string>& fields) {
  return fields.size() == 7 && !fields[0].empty() && IsRuleType(fields[1]);
}

// What the check found in one file.
struct FileReport {
  const TableFile* file = nullptr;
  std::string size;                // "      4760 bytes  ", empty for a missing file
  std::vector<std::string> lines;  // the first after the file's name, the others below it
  // Why its table is not whole ("the missing Lists.csv.enc"); empty when it is.
  std::string cause;
  bool missing = false;    // there is nothing under its name
  bool unread = false;     // missing or unreadable: the plug-in's preparation fails
  bool loadError = false;  // a LoadError would stop the plug-in's load here
  bool damaged = false;    // read, but no text, cut off, damaged or ending early
  bool noText = false;     // it deciphers to no text
  // After a LoadError in RuleDefs.csv.enc: every rule its records define.
  std::set<std::string, std::less<>> definedRules;
};

using FileReports = std::vector<FileReport>;

const FileReport* ReportOf(const FileReports& reports, std::string_view name) {
  for (const FileReport& report : reports) {
    if (report.file->name == name) return &report;
  }
  return nullptr;
}

// A record that names an entry the tables loaded before it lack.
struct Dangling {
  std::string reason;
  std::string name;  // the entry it names
};

// Why a record of `file` raises a LoadError against the tables loaded before
// it; an empty reason when it does not.
Dangling DanglingReference(const TableFile& file, const std::vector<std::string>& fields,
                           const ReferenceData& data) {
  const std::string_view name(file.name);
  if (name == kRulesFile && DefinesRule(fields) && !fields[6].empty() && fields[6] != "Default" &&
      !data.findCodeList(fields[6])) {
    return {"rule \"" + fields[0] + "\" names code list \"" + fields[6] + "\", which " +
                kCodeListsFile + " lacks",
            fields[6]};
  }
  if (name == kTriggersFile && fields.size() >= 8 && !fields[4].empty()) {
    for (const size_t column : {size_t{3}, size_t{6}}) {
      if (!HasRule(data, fields[column])) {
        return {std::string(column == 3 ? "rule" : "gate rule") + " \"" + fields[column] +
                    "\" is not defined in " + kRulesFile,
                fields[column]};
      }
    }
  }
  if (name == kCombinationsFile && fields.size() == 3 && !fields[0].empty() &&
      !HasRule(data, fields[1])) {
    return {"rule \"" + fields[1] + "\" is not defined in " + kRulesFile, fields[1]};
  }
  return {};
}

// What a dangling reference to `name` follows from: the fault of the file
// that should define it, when that file's table is not whole and (after a
// LoadError, whose records are known) its records do define it. Empty when
// the reference is a fault of its own.
std::string DanglingCause(const TableFile& file, const std::string& name,
                          const FileReports& reports) {
  if (file.names == nullptr) return {};
  const FileReport* named = ReportOf(reports, file.names);
  if (named == nullptr || named->cause.empty()) return {};
  if (named->loadError && !named->definedRules.contains(name)) return {};
  return named->cause;
}

// Joins for display only: nothing is quoted again, so a field with a comma in it looks like two.
std::string JoinRecord(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
  return text;
}

std::string FollowsFrom(const std::string& cause) {
  return cause.empty() ? "" : " (follows from " + cause + ")";
}

// After a LoadError in `report`'s file: reads the file again and names the
// record the plug-in stops at and every other record that names an entry
// the tables loaded before it lack, with what each follows from; records
// that only follow from an earlier fault are counted. Sets the report's
// cause and, for the rules, the rules the file defines.
void ReportDanglingRecords(FileReport& report, const TableFolder& folder, const ReferenceData& data,
                           const FileReports& reports) {
  const TableFile& file = *report.file;
  TableFileReader reader;
  TableFileOptions options;
  options.skipHeader = file.header;
  if (!reader.Open(folder.Open(file.name), data.tableKey, options)) return;
  long line = file.header ? 2 : 1;
  size_t shown = 0, notShown = 0, following = 0;
  std::string followed;  // what the records counted in `following` follow from
  for (int count = reader.ReadRecord(); count > 0 && file.fields.Accepts(count);
       count = reader.ReadRecord()) {
    const std::vector<std::string>& fields = reader.fields();
    if (std::string_view(file.name) == kRulesFile && DefinesRule(fields)) {
      report.definedRules.insert(fields[0]);
    }
    const Dangling dangling = DanglingReference(file, fields, data);
    if (!dangling.reason.empty()) {
      const std::string cause = DanglingCause(file, dangling.name, reports);
      const bool first = report.cause.empty();
      if (first) {
        report.cause = cause.empty() ? "the LoadError in " + std::string(file.name) : cause;
      }
      if (first || (cause.empty() && shown < kDanglingShown)) {
        report.lines.push_back("at line " + std::to_string(line) + ": " + dangling.reason +
                               FollowsFrom(cause));
        report.lines.push_back("record: " + JoinRecord(fields));
        ++shown;
      } else if (cause.empty()) {
        ++notShown;
      } else {
        ++following;
        followed = cause;
      }
    }
    for (const std::string& field : fields)
      line += static_cast<long>(std::count(field.begin(), field.end(), '\n'));
    ++line;
  }
  if (notShown > 0) {
    report.lines.push_back("and " + std::to_string(notShown) +
                           " more records that name a missing entry");
  }
  if (following > 0) {
    report.lines.push_back("and " + std::to_string(following) +
                           (following == 1 ? " more record" : " more records") +
                           " whose missing entry follows from " + followed);
  }
}

// The faults of the file's shape (no text, cut off, damaged, ending early).
// The file is read whole, so one far larger than any table is not.
void ReportShape(FileReport& report, const TableFolder& folder, const std::string& key) {
  hrg::TableFile opened = folder.Open(report.file->name);
  if (!opened.isOpen()) return;
  if (opened.size() > kLargestShapeChecked) {
    report.lines.push_back(std::string(report.lines.empty() ? "ok " : "") +
                           "(not read for damage: larger than " +
                           std::to_string(kLargestShapeChecked >> 20) + " MiB)");
    return;
  }
  std::string bytes(static_cast<size_t>(opened.size()), '\0');
  bytes.resize(opened.Read(bytes.data(), bytes.size()));
  if (!opened.problem().empty()) return;
  const TableFile& file = *report.file;
  const TableShape shape = ShapeOfTableFile(bytes, key, file.header, file.fields);
  const std::string name(file.name);
  for (const auto& [fault, status, cause] :
       {std::tuple{&shape.notText, "NO TEXT: ", "the undecipherable " + name},
        std::tuple{&shape.damaged, "TRUNCATED OR DAMAGED: ", "the damaged " + name},
        std::tuple{&shape.endsEarly, "ENDS EARLY: ", "the early end of " + name}}) {
    if (fault->empty()) continue;
    report.lines.push_back(status + *fault);
    if (report.cause.empty()) report.cause = cause;
    report.damaged = true;
  }
  report.noText = !shape.notText.empty();
}

// The file cannot be loaded: the plug-in's preparation fails on it.
void Unread(FileReport& report, std::string status, const char* what) {
  report.lines.push_back(std::move(status));
  report.unread = true;
  report.cause = what + std::string(report.file->name);
}

// Loads one file into `data` as the plug-in does and checks its shape.
FileReport CheckFile(const TableFile& file, const TableFolder& folder, const std::string& prefix,
                     ReferenceData& data, const FileReports& before) {
  FileReport report;
  report.file = &file;
  hrg::TableFile opened = folder.Open(file.name);
  if (opened.missing()) {
    report.missing = true;
    Unread(report, "MISSING (" + prefix + file.name + ")", "the missing ");
    file.load(data, std::move(opened), nullptr);  // empties the table, as a load would
    return report;
  }
  if (opened.isOpen()) {
    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, "%10ju bytes  ",
                  static_cast<uintmax_t>(opened.size()));
    report.size = sizeText;
  }
  try {
    std::string problem;
    if (!file.load(data, std::move(opened), &problem)) {
      Unread(report, "UNREADABLE: " + problem, "the unreadable ");
      return report;
    }
  } catch (const LoadError& loadError) {
    report.loadError = true;
    report.lines.push_back(std::string("LoadError: ") + loadError.what());
    ReportDanglingRecords(report, folder, data, before);
  } catch (const std::bad_alloc&) {
    Unread(report, "OUT OF MEMORY while loading", "the unloadable ");
    return report;
  }
  ReportShape(report, folder, data.tableKey);
  if (report.lines.empty()) report.lines.emplace_back("ok");
  return report;
}

void PrintFileReport(const FileReport& report) {
  std::printf("  %-30s %s%s\n", report.file->name, report.size.c_str(),
              report.lines.front().c_str());
  for (size_t i = 1; i < report.lines.size(); ++i) {
    std::printf("      %s\n", report.lines[i].c_str());
  }
}

// Loads every file into `data` as the plug-in does, all from one folder,
// reporting each. After a LoadError the plug-in reads no further file; the
// check reads on, so that the faults of those files are named too.
FileReports LoadAndReport(const std::string& prefix, ReferenceData& data) {
  FileReports reports;
  bool stopped = false;
  std::printf("files:\n");
  const TableFolder folder(prefix);
  for (const TableFile& file : kTableFiles) {
    reports.push_back(CheckFile(file, folder, prefix, data, reports));
    PrintFileReport(reports.back());
    if (reports.back().loadError && !stopped) {
      stopped = true;
      std::printf(
          "  (the plug-in stops loading here and reads none of the files below; this "
          "check reads them all the same)\n");
    }
  }
  std::vector<std::string> missing;
  for (const FileReport& report : reports) {
    if (report.missing) missing.emplace_back(report.file->name);
  }
  const std::string hint = PlainTablesHint(prefix, missing);
  if (!hint.empty()) std::printf("  hint: %s\n", hint.c_str());
  return reports;
}

// Adds up the sizes of the containers a map holds, one level down.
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
  // Triggers nest by setting, kind and value, each value holding a list of groups with their
  // entries, so every level is counted on the way down.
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

// Checks every mode: by the plug-in's own Init when its preparation got that
// far, else by each mode's declaration against the tables the check read.
// Returns the modes that cannot be initialised.
std::vector<std::string> CheckModes(const PrepareOutcome& outcome, const ReferenceData& data,
                                    const FileReports& reports, const FileCauses& causes) {
  const auto unreadOrLinked = std::count_if(reports.begin(), reports.end(), [](const auto& report) {
    return report.unread || report.loadError;
  });
  const bool initialisedByPlugin = outcome.loaded && outcome.loadError.empty();
  if (std::all_of(reports.begin(), reports.end(),
                  [](const auto& report) { return report.unread; })) {
    std::printf("modes: not checked, no table file could be read\n");
    return {};
  }
  if (initialisedByPlugin) {
    std::printf("modes:\n");
  } else {
    std::printf(
        "modes (the plug-in sets up none, its preparation stops first; each is checked against "
        "the tables read here):\n");
  }
  // With a wrong key every list is missing: the first reason per mode says enough.
  const bool nearlyEmpty = TablesLookEmpty(data) && unreadOrLinked == 0;
  std::vector<std::string> failed;
  for (const std::string& name : AllModes()) {
    const ModeProcessorBase& mode = *FindMode(name);
    const bool initialised = initialisedByPlugin
                                 ? std::find(outcome.failedModes.begin(), outcome.failedModes.end(),
                                             name) == outcome.failedModes.end()
                                 : FirstStoppingInit(mode.requirements(), data) == nullptr;
    if (!initialised) failed.push_back(name);
    const std::vector<std::string> lines =
        DescribeModeCheck(mode, initialised, data, nearlyEmpty, causes);
    std::printf("  %-4s %s\n", name.c_str(), lines.front().c_str());
    for (size_t i = 1; i < lines.size(); ++i) std::printf("       %s\n", lines[i].c_str());
  }
  return failed;
}

std::string JoinedNames(const FileReports& reports, bool FileReport::*which) {
  std::vector<std::string> names;
  for (const FileReport& report : reports) {
    if (report.*which) names.emplace_back(report.file->name);
  }
  return Joined(names);
}

// The verdict: whether the plug-in's preparation succeeds and the tables are
// whole, and if not every reason, most basic first.
std::string Verdict(const PrepareOutcome& outcome, const FileReports& reports,
                    const std::vector<std::string>& failedModes) {
  std::vector<std::string> reasons;
  std::vector<std::string> loadFailures;
  const std::string unread = JoinedNames(reports, &FileReport::unread);
  const bool noneRead = std::all_of(reports.begin(), reports.end(),
                                    [](const FileReport& report) { return report.unread; });
  if (!unread.empty()) {
    loadFailures.push_back("it cannot read " + (noneRead ? "any of the six files" : unread));
  }
  const auto linked = std::find_if(reports.begin(), reports.end(),
                                   [](const FileReport& report) { return report.loadError; });
  if (linked != reports.end()) {
    loadFailures.push_back("a LoadError in " + std::string(linked->file->name) + " stops it");
  }
  if (loadFailures.empty() && (!outcome.loaded || !outcome.loadError.empty())) {
    loadFailures.push_back(outcome.loadError.empty() ? outcome.failure : outcome.loadError);
  }
  if (!loadFailures.empty()) {
    reasons.push_back("the plug-in's preparation fails (" + Joined(loadFailures, "; ") + ")");
  }
  const bool noneIsText = std::all_of(reports.begin(), reports.end(),
                                      [](const FileReport& report) { return report.noText; });
  if (noneIsText) {
    reasons.push_back("no file deciphers to text: is the table key right (--key, " +
                      std::string(kTableKeyVariable) + ")?");
  }
  const std::string damaged = JoinedNames(reports, &FileReport::damaged);
  if (!damaged.empty() && !noneIsText) {
    reasons.push_back("the tables of " + damaged + " are not whole");
  }
  if (!failedModes.empty()) {
    reasons.push_back((failedModes.size() == 1 ? "mode " : "modes ") + Joined(failedModes) +
                      " cannot be initialised");
  }
  if (reasons.empty()) return "usable";
  return "NOT usable: " + Joined(reasons, "; ");
}

int RunCheck(const CheckOptions& options) {
  const std::string prefix = DirectoryPrefix(options.directory);
  ReferenceData data;
  data.tableKey = ResolveTableKey(options.key);
  std::printf("reference data: %s\n", prefix.c_str());
  for (const std::string& line : ProvenanceLines(TableProvenance(prefix))) {
    std::printf("%s\n", line.c_str());
  }
  const FileReports reports = LoadAndReport(prefix, data);
  PrintTableSizes(data);
  FileCauses causes;
  for (const FileReport& report : reports) {
    if (!report.cause.empty()) causes.emplace(report.file->name, report.cause);
  }
  const PrepareOutcome outcome = PrepareHost(prefix, data.tableKey);
  const std::vector<std::string> failedModes = CheckModes(outcome, data, reports, causes);
  const std::string verdict = Verdict(outcome, reports, failedModes);
  std::printf("result: %s\n", verdict.c_str());
  return verdict == "usable" ? 0 : 1;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = app.add_subcommand(
      "check",
      "Check a reference-data directory: each file (missing, unreadable, truncated or damaged, "
      "ending early, every record behind a LoadError), the table sizes, and for each mode "
      "whether it can be initialised and what it lacks; every fault in one run, and which "
      "faults follow from others");
  command->add_option("directory", options->directory, kRefdataOptionHelp);
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->callback([options, &exitCode] { exitCode = RunCheck(*options); });
}

}  // namespace hrg::cli
