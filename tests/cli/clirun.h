#pragma once

#include <string>
#include <vector>

#include "support/files.h"

namespace hrg::testing {

// What a run of the hrg tool left behind.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the hrg tool with `arguments` (each passed as one word), feeding
// `input` on stdin; `environment` adds variables ("NAME=value").
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input = "",
                 const std::vector<std::string>& environment = {});

// A fresh empty directory, removed with the object; path() ends with '/'.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The plain sample tables copied into `directory`, with `edit` applied to the
// text of `table` ("TriggerAndRulesToHrg.csv", ...), then packed with
// `hrg pack` into `directory` + "packed/". Returns that directory.
std::string PackEditedSample(const TempDir& directory, const std::string& table,
                             std::string (*edit)(const std::string&));

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The text without the lines that start with `prefix` (each kept line ends
// with a line end).
std::string WithoutLinesStarting(const std::string& text, const std::string& prefix);

}  // namespace hrg::testing
