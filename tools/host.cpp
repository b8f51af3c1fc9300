/*
 * Connects the command-line tool with the plug-in: finds the reference data, chooses the table
 * key, prepares the processor and explains what went wrong. Directories become plain prefixes to
 * which file names are appended. Preparation fills a PrepareOutcome, which the describing
 * functions turn into lines for the user. The functions that take no processor or data argument
 * work on the plug-in's single processor, so its preparation shows in what they return afterwards.
 */
#include "host.h"

#include <hrg/plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "executablepath.h"
#include "names.h"
#include "plugin/processor.h"
#include "refdatacheck.h"

namespace hrg::cli {
namespace {

constexpr const char* kKeyVariable = kTableKeyVariable;
constexpr const char* kKeyOption = "--key";
constexpr const char* kDefaultKeySource = "default";
// The suffix of an enciphered table file, which its plain CSV table lacks.
constexpr std::string_view kEncipheredSuffix = ".enc";

// The cast is unchecked and relies on GetPlugin returning a Processor.
Processor& TheProcessor() { return *static_cast<Processor*>(GetPlugin()); }

// File names are appended directly, so `prefix` must end with a separator. A file whose status
// cannot be read counts as not there, without an exception.
bool HoldsEveryTableFile(const std::string& prefix) {
  for (const char* file : kTableFiles) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(prefix + file, ignored)) return false;
  }
  return true;
}

RefdataCandidate MakeCandidate(const std::filesystem::path& directory) {
  RefdataCandidate candidate;
  // Appending an empty name ends the path with the platform's separator.
  candidate.directory = (directory.lexically_normal() / "").string();
  candidate.found = HoldsEveryTableFile(candidate.directory);
  return candidate;
}

}  // namespace

std::vector<RefdataCandidate> SampleRefdataCandidates() {
  const std::filesystem::path executable = ExecutablePath();
  if (executable.empty()) return {MakeCandidate("data/sample")};
  const std::filesystem::path directory = executable.parent_path();
  return {MakeCandidate(directory / ".." / "share" / "hrg" / "data" / "sample"),
          MakeCandidate(directory / "data" / "sample")};
}

std::string DefaultRefdataDirectory() {
  const std::vector<RefdataCandidate> candidates = SampleRefdataCandidates();
  for (const RefdataCandidate& candidate : candidates) {
    if (candidate.found) return candidate.directory;
  }
  // SampleRefdataCandidates returns at least one place on both of its paths, so front() has
  // something to return.
  return candidates.front().directory;
}

std::string TableKeySource(const std::string& optionValue) {
  if (!optionValue.empty()) return kKeyOption;
  const char* fromEnvironment = std::getenv(kKeyVariable);
  // A variable that is set but empty counts as not set.
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return kKeyVariable;
  return kDefaultKeySource;
}

// Asks TableKeySource for the choice, so the key used and the source reported follow the same
// order of precedence.
std::string ResolveTableKey(const std::string& optionValue) {
  const std::string source = TableKeySource(optionValue);
  if (source == kKeyOption) return optionValue;
  // getenv cannot give null here, since this source is named only after the variable was found
  // non-empty; building a string from null would be undefined.
  if (source == kKeyVariable) return std::getenv(kKeyVariable);
  return std::string(kDefaultTableKey);
}

std::string DirectoryPrefix(std::string directory) {
  // An empty name means the working directory; adding just "/" would point at the root instead.
  if (directory.empty()) return "./";
  // On Windows a backslash separates too: C:\data\tables\ needs nothing added.
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  if (directory.back() != '/' && !(windows && directory.back() == '\\')) {
    directory.push_back('/');
  }
  return directory;
}

PrepareOutcome PrepareHost(const std::string& directory, const std::string& key) {
  return PrepareProcessor(TheProcessor(), directory, key);
}

// Missing files are noted first but do not stop the attempt, so the outcome can carry both their
// names and the processor's own failure.
PrepareOutcome PrepareProcessor(Processor& processor, const std::string& directory,
                                const std::string& key) {
  PrepareOutcome outcome;
  const std::string prefix = DirectoryPrefix(directory);
  for (const char* file : kTableFiles) {
    std::error_code ignored;
    if (!std::filesystem::exists(prefix + file, ignored)) outcome.missingFiles.emplace_back(file);
  }
  // The key has to be in place before Prepare runs, which is given only the directory.
  processor.referenceData().tableKey = key;
  bool prepared = false;
  try {
    prepared = processor.Prepare(prefix.c_str());
  } catch (const std::exception& error) {  // a LoadError: Prepare lets nothing else through
    outcome.loadError = error.what();
    outcome.failure = processor.preparationFailure();
    // Leaves `loaded` false, so ok() fails even without a failed mode.
    return outcome;
  } catch (...) {
    outcome.loadError = kUnknownPreparationError;
    return outcome;
  }
  if (prepared) {
    outcome.loaded = true;
    return outcome;
  }
  outcome.failure = processor.preparationFailure();
  // Registration happens only after a complete load (and this process
  // prepares once), so an empty registry means a file could not be read.
  if (processor.registry().empty()) return outcome;
  // From here the tables count as read, and the failure must lie with single modes or with the
  // preparation itself.
  outcome.loaded = true;
  for (const auto& entry : processor.registry()) {
    const ModeProcessorBase* mode = processor.mode(entry.first);
    if (!mode->initFailure().empty()) {
      // The name and the reason are added together, because DescribePrepareFailure pairs the two
      // lists by index.
      outcome.failedModes.push_back(entry.first);
      outcome.modeFailures.push_back(InitFailureReason(*mode));
    }
  }
  // Every mode initialised, yet the preparation failed: it stopped on the
  // way (memory ran out), which the failure says.
  if (outcome.failedModes.empty()) outcome.loaded = false;
  return outcome;
}

std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory) {
  return DescribePrepareFailure(outcome, directory, TheProcessor().referenceData());
}

// Collects the reasons from the most concrete to the most general: absent files, unreadable data,
// a linking error, then failed modes. Several can apply at once.
std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory,
                                                const ReferenceData& data) {
  std::vector<std::string> reasons;
  const std::string prefix = DirectoryPrefix(directory);
  for (const std::string& file : outcome.missingFiles) {
    reasons.push_back("missing reference-data file " + prefix + file);
  }
  const std::string plainTables = PlainTablesHint(prefix, outcome.missingFiles);
  if (!plainTables.empty()) reasons.push_back(plainTables);
  // The search places matter only if the default directory was used. The comparison is by text, so
  // the same directory spelled another way does not get this line.
  if (!outcome.missingFiles.empty() && prefix == DefaultRefdataDirectory()) {
    std::string places;
    for (const RefdataCandidate& candidate : SampleRefdataCandidates()) {
      places += (places.empty() ? "" : ", ") + candidate.directory;
    }
    reasons.push_back("no sample reference data was found beside hrg (looked in " + places +
                      "): name the directory with --refdata");
  }
  // The files that could not be read (they may also be why a LoadError came).
  if (!outcome.loaded && outcome.missingFiles.empty()) {
    if (!outcome.failure.empty()) {
      reasons.push_back("the reference data could not be read: " + outcome.failure);
    } else if (outcome.loadError.empty()) {
      reasons.push_back("a reference-data file in " + prefix + " could not be read");
    }
  }
  if (!outcome.loadError.empty()) {
    reasons.push_back("the reference data could not be linked: " + outcome.loadError +
                      " (run `hrg check " + directory + "` for the record)");
  }
  for (size_t i = 0; i < outcome.failedModes.size(); ++i) {
    reasons.push_back("mode " + outcome.failedModes[i] +
                      " cannot be initialised: " + outcome.modeFailures[i]);
  }
  // A wrong key can show up as tables with hardly any content, so the key is mentioned only when
  // modes failed and the tables look that way.
  if (!outcome.failedModes.empty() && TablesLookEmpty(data)) {
    reasons.push_back("the tables are (nearly) empty: is the table key right (--key, " +
                      std::string(kKeyVariable) + ")?");
  }
  return reasons;
}

std::vector<std::string> AllModes() {
  std::vector<std::string> names;
  for (const ModeProcessorBase* mode : TheProcessor().modes()) names.emplace_back(mode->GetName());
  return names;
}

std::vector<std::string> DescribeModeWarnings(const std::vector<std::string>& modes) {
  std::vector<std::string> lines;
  for (const std::string& name : modes) {
    const ModeProcessorBase* mode = FindMode(name);
    // Names the plug-in does not know are skipped without a line.
    if (mode == nullptr) continue;
    for (const std::string& warning : ModeWarnings(*mode, TheProcessor().referenceData())) {
      lines.push_back("mode " + name + ": " + warning);
    }
  }
  return lines;
}

std::string PlainTablesHint(const std::string& prefix,
                            const std::vector<std::string>& missingFiles) {
  std::vector<std::string> plain;
  for (const std::string& file : missingFiles) {
    if (!file.ends_with(kEncipheredSuffix)) continue;
    // Cutting the suffix gives the plain name to look for: "Lists.csv.enc" becomes "Lists.csv".
    const std::string name = file.substr(0, file.size() - kEncipheredSuffix.size());
    std::error_code ignored;
    if (std::filesystem::is_regular_file(prefix + name, ignored)) plain.push_back(name);
  }
  if (plain.empty()) return {};
  // With all six present the names would add nothing; with fewer, they are listed.
  const std::string tables = plain.size() == std::size(kTableFiles)
                                 ? "the six tables as plain CSV"
                                 : "plain CSV tables (" + Joined(plain) + ")";
  return prefix + " holds " + tables + " where the plug-in reads enciphered " +
         "ones: encipher them with `hrg pack " + prefix + " OUT_DIR` and name OUT_DIR instead";
}

// Lists what the registry holds now, whereas AllModes goes through the processor's own modes and
// so also names those not registered.
std::vector<std::string> RegisteredModes() {
  std::vector<std::string> names;
  for (const auto& entry : TheProcessor().registry()) names.push_back(entry.first);
  return names;
}

const ModeProcessorBase* FindMode(std::string_view name) { return TheProcessor().mode(name); }

// The view points into `buffer`, so copy the text before the buffer is used again. When it is too
// small, the same request is processed anew with a larger one.
std::string_view ProcessWhole(const char* request, std::vector<char>& buffer) {
  return ProduceWhole(
      [request](char* output, uint64_t length) { return CS_Process(0, request, output, length); },
      buffer);
}

std::string FetchSchema() {
  std::vector<char> buffer;
  // The text is copied into a string because the buffer it lies in ends with this function.
  return std::string(ProduceWhole(CS_GetSchema, buffer));
}

}  // namespace hrg::cli
