#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hrg {
class ModeProcessorBase;
}

namespace hrg::cli {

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

// `directory` with a trailing separator ('/' added unless it ends with one;
// on Windows a backslash counts too), as the plug-in expects a plain prefix.
std::string DirectoryPrefix(std::string directory);

// The outcome of preparing the plug-in, with every reason it cannot be used.
struct PrepareOutcome {
  std::vector<std::string> missingFiles;  // table files that are not there
  std::string loadError;                  // text of a LoadError, empty if none
  bool loaded = false;                    // every table file was read
  std::vector<std::string> failedModes;   // modes whose Init failed
  std::string failure;                    // the preparation's own reason, empty if none
  bool ok() const { return loaded && loadError.empty() && failedModes.empty(); }
};

// Sets the key on the processor's reference data and prepares the plug-in
// with `directory`, collecting the modes whose Init failed.
PrepareOutcome PrepareHost(const std::string& directory, const std::string& key);

// One line per reason the data cannot be used, each saying what to fix.
std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory);

// Names of the registered modes.
std::vector<std::string> RegisteredModes();

// The mode object named `name` (its declaration and its last Init's
// failure); null for an unknown name.
const ModeProcessorBase* FindMode(std::string_view name);

// Groups one request (a C string); the buffer grows and the request is
// retried until the whole response fits. Returns the response text, which
// lives in `buffer` until its next use; empty when no buffer the tool allows
// holds it.
std::string_view ProcessWhole(const char* request, std::vector<char>& buffer);

// The whole schema document.
std::string FetchSchema();

}  // namespace hrg::cli
