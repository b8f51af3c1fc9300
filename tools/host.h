#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/loaders.h"

namespace hrg {
class ModeProcessorBase;
class Processor;
class ReferenceData;
}  // namespace hrg

namespace hrg::cli {

// The six table files of a reference-data directory, in the order the
// plug-in reads them.
inline constexpr const char* kTableFiles[] = {kValidationListsFile, kCodeListsFile,
                                              kRulesFile,           kTriggersFile,
                                              kCombinationsFile,    kCodeTextsFile};

// A place where the tool looks for its sample reference data.
struct RefdataCandidate {
  std::string directory;  // ends with a separator
  bool found = false;     // holds all six table files
};

// The places of the sample reference data, relative to the tool's own
// executable, in the order they are tried:
//   1. <exe dir>/../share/hrg/data/sample/  an installed prefix (bin/hrg)
//   2. <exe dir>/data/sample/               the build tree, or the data
//                                           unpacked beside hrg.exe
// When the executable's path cannot be found, data/sample/ of the working
// directory is the only place.
std::vector<RefdataCandidate> SampleRefdataCandidates();

// The search order above, for the tool's help (and so its man page).
inline constexpr const char* kRefdataSearchHelp =
    "Reference data: without --refdata the sample data installed with hrg is used, looked for "
    "first in <exe dir>/../share/hrg/data/sample/ (an installed prefix), then in "
    "<exe dir>/data/sample/ (the build tree, or data/sample/ beside hrg.exe); `hrg version` "
    "shows where it was found.";

// The help text of a reference-data directory option; the default is not
// printed as a path, which depends on where the tool is installed.
inline constexpr const char* kRefdataOptionHelp =
    "Directory of the six table files (default: the sample data installed with hrg; "
    "`hrg version` shows where it is looked for)";

// The default --refdata: the first candidate that holds the six table files,
// else the first candidate (whose missing files the error then names).
std::string DefaultRefdataDirectory();

// The table key: the option's value when given, else the environment variable
// HRG_TABLE_KEY when set and non-empty, else the default key.
std::string ResolveTableKey(const std::string& optionValue);
// Where that key comes from: "--key", "HRG_TABLE_KEY" or "default".
std::string TableKeySource(const std::string& optionValue);

// `directory` with a trailing separator ('/' added unless it ends with one;
// on Windows a backslash counts too), as the plug-in expects a plain prefix.
std::string DirectoryPrefix(std::string directory);

// The outcome of preparing the plug-in, with every reason it cannot be used.
struct PrepareOutcome {
  std::vector<std::string> missingFiles;  // table files that are not there
  std::string loadError;                  // text of a LoadError, empty if none
  bool loaded = false;                    // every table file was read
  std::vector<std::string> failedModes;   // modes whose Init failed
  std::vector<std::string> modeFailures;  // why each of them failed, in the same order
  std::string failure;                    // the preparation's own reason, empty if none
  bool ok() const { return loaded && loadError.empty() && failedModes.empty(); }
};

// Sets the key on the processor's reference data and prepares the plug-in
// with `directory`, collecting the modes whose Init failed.
PrepareOutcome PrepareHost(const std::string& directory, const std::string& key);

// The same for `processor`, which no other call may be using: the plug-in's
// single one, or another the tool made. Never throws.
PrepareOutcome PrepareProcessor(Processor& processor, const std::string& directory,
                                const std::string& key);

// One line per reason the data cannot be used, each saying what to fix; `data`
// is that of the processor prepared (by default the plug-in's).
std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory);
std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory,
                                                const ReferenceData& data);

// Names of the registered modes.
std::vector<std::string> RegisteredModes();
// Names of the plug-in's seven modes, registered or not, in the registry's
// order.
std::vector<std::string> AllModes();

// What each of `modes` does without in the plug-in's tables, as `hrg check`
// warns of it: "mode APC: validation list ... missing from ...: the
// validation rule of "SEX" is left out".
std::vector<std::string> DescribeModeWarnings(const std::vector<std::string>& modes);

// For table files missing from `prefix` while their plain CSV tables
// ("Lists.csv") are there: the advice to encipher them with `hrg pack`;
// empty otherwise.
std::string PlainTablesHint(const std::string& prefix,
                            const std::vector<std::string>& missingFiles);

// The mode object named `name` (its declaration and its last Init's
// failure); null for an unknown name.
const ModeProcessorBase* FindMode(std::string_view name);

// Buffers for the plug-in's texts start at this size and grow up to the
// largest; a text that needs more is not taken.
inline constexpr size_t kInitialBufferSize = 64 * 1024;
inline constexpr size_t kMaximumBufferSize = size_t{1} << 31;

// Calls produce(buffer, capacity), a writer with the result rules of
// CS_Process and CS_GetSchema, with a buffer that grows until the whole text
// fits. Returns the text without its NUL, which lives in `buffer` until its
// next use; empty when no buffer the tool allows holds it.
template <typename Produce>
std::string_view ProduceWhole(Produce&& produce, std::vector<char>& buffer) {
  if (buffer.size() < kInitialBufferSize) buffer.resize(kInitialBufferSize);
  for (;;) {
    const int produced = produce(buffer.data(), static_cast<uint64_t>(buffer.size()));
    // A result below the capacity means the text and its NUL fitted; a
    // result equal to it is ambiguous and a larger one a cut text.
    if (produced > 0 && static_cast<uint64_t>(produced) < buffer.size()) {
      return std::string_view(buffer.data(), static_cast<size_t>(produced) - 1);
    }
    if (buffer.size() >= kMaximumBufferSize) return {};
    size_t next = buffer.size() * 2;
    if (produced > 0) next = std::max(next, static_cast<size_t>(produced) + 2);
    buffer.resize(std::min(next, kMaximumBufferSize));
  }
}

// Groups one request (a C string) with the plug-in, by ProduceWhole.
std::string_view ProcessWhole(const char* request, std::vector<char>& buffer);

// The whole schema document.
std::string FetchSchema();

}  // namespace hrg::cli
