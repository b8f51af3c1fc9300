/*
 * Runs the hrg tool through the shell and prepares the table directories the tests run it on.
 * RunCli builds one quoted command line, sends the three streams through files in a scratch
 * directory and reads the results back after the command has ended. PackEditedSample packs with
 * that same RunCli, so it needs a working tool. Paths inside a TempDir hold only as long as the
 * object lives.
 */
#include "clirun.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/tablefixture.h"

namespace hrg::testing {
namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the stretch, adds an escaped quote and opens a new one: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

}  // namespace

TempDir::TempDir() {
  path_ = MakeTempDirectory("hrg-cli-");
  if (path_.empty()) throw std::runtime_error("mkdtemp failed");
}

TempDir::~TempDir() {
  // The overload with an error code does not throw for a failed removal, which would end the
  // program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input,
                 const std::vector<std::string>& environment) {
  TempDir scratch;
  const std::string in = scratch.path() + "in", out = scratch.path() + "out",
                    err = scratch.path() + "err";
  WriteFile(in, input);
  // The tool reads its key from the environment; the tests give it explicitly.
  std::string command = "env -u HRG_TABLE_KEY";
  // These follow the -u option, so a test can set HRG_TABLE_KEY again.
  for (const std::string& variable : environment) command += " " + Quoted(variable);
  command += " " + Quoted(HRG_CLI_PATH);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " <" + Quoted(in) + " >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  CliResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

std::string PackEditedSample(const TempDir& directory, const std::string& table,
                             std::string (*edit)(const std::string&)) {
  const std::string source = std::string(HRG_SOURCE_DIR) + "/data/sample/";
  for (const char* name : kPlainTableNames) {
    std::string text = ReadFile(source + name);
    if (name == table) text = edit(text);
    WriteFile(directory.path() + name, text);
  }
  const std::string packed = directory.path() + "packed/";
  const CliResult pack = RunCli({"pack", directory.path(), packed});
  if (pack.exitCode != 0) throw std::runtime_error("hrg pack failed: " + pack.err);
  return packed;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string WithoutLinesStarting(const std::string& text, const std::string& prefix) {
  std::string kept;
  for (const std::string& line : Lines(text)) {
    // rfind from position 0 can match only at the line's start.
    if (line.rfind(prefix, 0) != 0) kept += line + "\n";
  }
  return kept;
}

}  // namespace hrg::testing
