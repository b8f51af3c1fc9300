#include "host.h"

#include <hrg/plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "plugin/processor.h"
#include "refdata/loaders.h"
#include "refdatacheck.h"

#ifndef HRG_DEFAULT_REFDATA
#define HRG_DEFAULT_REFDATA "data/sample/"
#endif

namespace hrg::cli {
namespace {

constexpr const char* kKeyVariable = kTableKeyVariable;
constexpr size_t kInitialBufferSize = 64 * 1024;
// A response that needs more than this is not taken as a response at all.
constexpr size_t kMaximumBufferSize = size_t{1} << 31;

Processor& TheProcessor() { return *static_cast<Processor*>(GetPlugin()); }

}  // namespace

std::string DefaultRefdataDirectory() { return HRG_DEFAULT_REFDATA; }

std::string ResolveTableKey(const std::string& optionValue) {
  if (!optionValue.empty()) return optionValue;
  const char* fromEnvironment = std::getenv(kKeyVariable);
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return std::string(kDefaultTableKey);
}

std::string DirectoryPrefix(std::string directory) {
  if (directory.empty()) return "./";
  if (directory.back() != '/') directory.push_back('/');
  return directory;
}

PrepareOutcome PrepareHost(const std::string& directory, const std::string& key) {
  PrepareOutcome outcome;
  const std::string prefix = DirectoryPrefix(directory);
  for (const char* file : {kValidationListsFile, kCodeListsFile, kRulesFile, kTriggersFile,
                           kCombinationsFile, kCodeTextsFile}) {
    std::error_code ignored;
    if (!std::filesystem::exists(prefix + file, ignored)) outcome.missingFiles.emplace_back(file);
  }
  Processor& processor = TheProcessor();
  processor.referenceData().tableKey = key;
  bool prepared = false;
  try {
    prepared = processor.Prepare(prefix.c_str(), &outcome.problems);
  } catch (const LoadError& error) {
    outcome.loadError = error.what();
  }
  if (prepared) {
    outcome.loaded = true;
    return outcome;
  }
  if (!outcome.loadError.empty()) return outcome;
  // Registration happens only after a complete load, so an empty registry
  // means a file could not be read; otherwise some mode's Init failed, and
  // calling Init again (allowed at any time outside processing) tells which.
  if (processor.registry().empty()) return outcome;
  outcome.loaded = true;
  for (const auto& [name, mode] : processor.registry()) {
    if (!mode->Init(processor.referenceData())) outcome.failedModes.push_back(name);
  }
  return outcome;
}

std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory) {
  std::vector<std::string> reasons;
  const std::string prefix = DirectoryPrefix(directory);
  for (const std::string& file : outcome.missingFiles) {
    reasons.push_back("missing reference-data file " + prefix + file);
  }
  if (!outcome.loaded && outcome.missingFiles.empty() && !outcome.problems.empty()) {
    reasons.push_back("the reference data could not be read: " + outcome.problems);
  }
  if (!outcome.loadError.empty()) {
    reasons.push_back("the reference data could not be linked: " + outcome.loadError +
                      " (run `hrg check " + directory + "` for the record)");
  }
  if (!outcome.loaded && outcome.loadError.empty() && outcome.missingFiles.empty() &&
      outcome.problems.empty()) {
    reasons.push_back("a reference-data file in " + prefix + " could not be read");
  }
  const ReferenceData& data = TheProcessor().referenceData();
  for (const std::string& mode : outcome.failedModes) {
    const std::vector<Requirement> missing = MissingRequirements(mode, data);
    std::string reason = "mode " + mode + " cannot be initialised";
    if (!missing.empty()) reason += ": " + missing.front().Describe() + " is missing";
    reasons.push_back(reason);
  }
  if (!outcome.failedModes.empty() && TablesLookEmpty(data)) {
    reasons.push_back("the tables are (nearly) empty: is the table key right (--key, " +
                      std::string(kKeyVariable) + ")?");
  }
  return reasons;
}

std::vector<std::string> RegisteredModes() {
  std::vector<std::string> names;
  for (const auto& entry : TheProcessor().registry()) names.push_back(entry.first);
  return names;
}

std::string_view ProcessWhole(const char* request, std::vector<char>& buffer) {
  if (buffer.size() < kInitialBufferSize) buffer.resize(kInitialBufferSize);
  for (;;) {
    const int produced = CS_Process(0, request, buffer.data(), buffer.size());
    // A result below the capacity means the response and its NUL fitted; a
    // result equal to it is ambiguous and a larger one a cut response.
    if (produced > 0 && static_cast<uint64_t>(produced) < buffer.size()) {
      return std::string_view(buffer.data(), static_cast<size_t>(produced) - 1);
    }
    if (buffer.size() >= kMaximumBufferSize) return {};
    size_t next = buffer.size() * 2;
    if (produced > 0) next = std::max(next, static_cast<size_t>(produced) + 2);
    buffer.resize(std::min(next, kMaximumBufferSize));
  }
}

std::string FetchSchema() {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const int produced = CS_GetSchema(buffer.data(), buffer.size());
    if (produced > 0 && static_cast<uint64_t>(produced) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(produced) - 1);
    }
    if (buffer.size() >= kMaximumBufferSize) return {};
    buffer.resize(std::max(buffer.size() * 2, static_cast<size_t>(std::max(produced, 0)) + 2));
  }
}

}  // namespace hrg::cli
