#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// The reference-data directory of the build's packed sample data.
std::string DefaultRefdataDirectory();

// The table key: the option's value when given, else the environment variable
// HRG_TABLE_KEY when set and non-empty, else the default key.
std::string ResolveTableKey(const std::string& optionValue);

// `directory` with a trailing '/', as the plug-in expects a plain prefix.
std::string DirectoryPrefix(std::string directory);

// The outcome of preparing the plug-in, with every reason it cannot be used.
struct PrepareOutcome {
  std::vector<std::string> missingFiles;  // table files that are not there
  std::string problems;                   // why files could not be read, empty if none
  std::string loadError;                  // text of a LoadError, empty if none
  bool loaded = false;                    // every table file was read
  std::vector<std::string> failedModes;   // modes whose Init failed
  bool ok() const { return loaded && loadError.empty() && failedModes.empty(); }
};

// Sets the key on the processor's reference data and prepares the plug-in
// with `directory`; then finds out which modes' Init failed.
PrepareOutcome PrepareHost(const std::string& directory, const std::string& key);

// One line per reason the data cannot be used, each saying what to fix.
std::vector<std::string> DescribePrepareFailure(const PrepareOutcome& outcome,
                                                const std::string& directory);

// Names of the registered modes.
std::vector<std::string> RegisteredModes();

// Groups one request (a C string); the buffer grows and the request is
// retried until the whole response fits. Returns the response text, which
// lives in `buffer` until its next use; empty when no buffer the tool allows
// holds it.
std::string_view ProcessWhole(const char* request, std::vector<char>& buffer);

// The whole schema document.
std::string FetchSchema();

}  // namespace hrg::cli
