#include "host.h"

#include <hrg/plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "executablepath.h"
#include "plugin/processor.h"
#include "refdata/loaders.h"
#include "refdatacheck.h"

namespace hrg::cli {
namespace {

constexpr const char* kKeyVariable = kTableKeyVariable;
constexpr size_t kInitialBufferSize = 64 * 1024;
// A response that needs more than this is not taken as a response at all.
constexpr size_t kMaximumBufferSize = size_t{1} << 31;
constexpr const char* kTableFiles[] = {kValidationListsFile, kCodeListsFile,   kRulesFile,
                                       kTriggersFile,        kCombinationsFile, kCodeTextsFile};

Processor& TheProcessor() { return *static_cast<Processor*>(GetPlugin()); }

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
  return candidates.front().directory;
}

std::string ResolveTableKey(const std::string& optionValue) {
  if (!optionValue.empty()) return optionValue;
  const char* fromEnvironment = std::getenv(kKeyVariable);
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return std::string(kDefaultTableKey);
}

std::string DirectoryPrefix(std::string directory) {
  if (directory.empty()) return "./";
  // On Windows a backslash separates too: C:\data\tables\ needs nothing added.
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  if (directory.back() != '/' && !(windows && directory.back() == '\\')) {
    directory.push_back('/');
  }
  return directory;
}

PrepareOutcome PrepareHost(const std::string& directory, const std::string& key) {
  PrepareOutcome outcome;
  const std::string prefix = DirectoryPrefix(directory);
  for (const char* file : kTableFiles) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(prefix + file, ignored)) {
      outcome.missingFiles.emplace_back(file);
    }
  }
  Processor& processor = TheProcessor();
  processor.referenceData().tableKey = key;
  try {
    outcome.loaded = processor.Prepare(prefix.c_str());
  } catch (const std::exception& error) {
    outcome.loadError = error.what();
    return outcome;
  }
  if (outcome.loaded) return outcome;
  outcome.failure = processor.preparationFailure();
  // Registration happens only after a complete load (and this process
  // prepares once), so an empty registry means a file could not be read.
  if (processor.registry().empty()) return outcome;
  outcome.loaded = true;
  for (const auto& entry : processor.registry()) {
    if (!processor.mode(entry.first)->initFailure().empty()) {
      outcome.failedModes.push_back(entry.first);
    }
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
  if (!outcome.missingFiles.empty() && prefix == DefaultRefdataDirectory()) {
    std::string places;
    for (const RefdataCandidate& candidate : SampleRefdataCandidates()) {
      places += (places.empty() ? "" : ", ") + candidate.directory;
    }
    reasons.push_back("no sample reference data was found beside hrg (looked in " + places +
                      "): name the directory with --refdata");
  }
  if (!outcome.loadError.empty()) {
    reasons.push_back("the reference data could not be linked: " + outcome.loadError +
                      " (run `hrg check " + directory + "` for the record)");
  }
  if (!outcome.loaded && outcome.loadError.empty() && outcome.missingFiles.empty()) {
    reasons.push_back("a reference-data file could not be read: " + outcome.failure);
  }
  for (const std::string& name : outcome.failedModes) {
    reasons.push_back("mode " + name +
                      " cannot be initialised: " + InitFailureReason(*FindMode(name)));
  }
  if (!outcome.failedModes.empty() && TablesLookEmpty(TheProcessor().referenceData())) {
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

const ModeProcessorBase* FindMode(std::string_view name) { return TheProcessor().mode(name); }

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
