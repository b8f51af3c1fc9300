/*
 * Registers the pack and unpack subcommands, which convert a directory of table files in one
 * direction or the other. AddConvertCommand builds both from the same options and callback, and
 * only the converter function passed in differs. When a subcommand runs, the callback settles the
 * key, calls the converter and turns its result into the exit code.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands.h"
#include "refdata/referencedata.h"
#include "refdata/tablefilewriter.h"

namespace hrg::cli {
namespace {

constexpr const char* kKeyVariable = kTableKeyVariable;

// keyGiven separates an absent --key from one given as an empty string, which look the same in
// `key`.
struct PackOptions {
  std::string inDirectory;
  std::string outDirectory;
  std::string key;
  bool keyGiven = false;
};

// --key, else the environment variable, else the default key. An empty
// environment variable counts as unset; an empty --key is refused.
std::string ChooseKey(const PackOptions& options) {
  // Returned even when empty, so that the callback refuses it instead of falling back to another
  // key.
  if (options.keyGiven) return options.key;
  const char* fromEnvironment = std::getenv(kKeyVariable);
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  return std::string(kDefaultTableKey);
}

using DirectoryConverter = std::string (*)(const std::string&, const std::string&,
                                           std::string_view);

void AddConvertCommand(CLI::App& app, int& exitCode, const char* name, const char* description,
                       const char* inName, DirectoryConverter convert) {
  // Shared ownership, because the callback runs during parsing, after this function has returned.
  auto options = std::make_shared<PackOptions>();
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option(inName, options->inDirectory, "Directory of the files to read")->required();
  command
      ->add_option("OUT_DIR", options->outDirectory, "Directory to write to (created if missing)")
      ->required();
  command->add_option("--key", options->key,
                      std::string("Cipher key of the table files (else $") + kKeyVariable +
                          ", else the default key)");
  command->callback([&exitCode, options, name, command, convert] {
    // The count is known only once the arguments are parsed, so it is taken here and not at
    // registration.
    options->keyGiven = command->count("--key") > 0;
    const std::string key = ChooseKey(*options);
    if (key.empty()) {
      std::fprintf(stderr, "hrg %s: the key must not be empty\n", name);
      exitCode = 2;
      return;
    }
    // The converter reports success as an empty string; any other text is the reason and gives
    // exit code 1.
    const std::string error = convert(options->inDirectory, options->outDirectory, key);
    if (!error.empty()) {
      std::fprintf(stderr, "hrg %s: %s\n", name, error.c_str());
      exitCode = 1;
      return;
    }
    exitCode = 0;
  });
}

}  // namespace

void AddPackCommands(CLI::App& app, int& exitCode) {
  AddConvertCommand(app, exitCode, "pack",
                    "Encipher the six plain table files (Lists.csv, ...) of CSV_DIR into OUT_DIR",
                    "CSV_DIR", PackDirectory);
  AddConvertCommand(app, exitCode, "unpack",
                    "Decipher the six table files (Lists.csv.enc, ...) of ENC_DIR into OUT_DIR",
                    "ENC_DIR", UnpackDirectory);
}

}  // namespace hrg::cli
