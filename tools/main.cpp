// hrg: the command-line host of the grouping engine.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "commands.h"

namespace {

// The parser would only say that a command is required: a word where the
// command goes that names none is reported with the list of commands.
bool IsUnknownCommand(CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  std::string commands;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == argv[1]) return false;
    commands += (commands.empty() ? "" : ", ") + command->get_name();
  }
  std::fprintf(stderr, "hrg: unknown command %s (commands: %s; hrg --help tells what each does)\n",
               argv[1], commands.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"hrg: groups hospital activity into HRGs with the hrg plug-in"};
  app.require_subcommand(1);
  int exitCode = 0;
  hrg::cli::AddVersionCommand(app, exitCode);
  hrg::cli::AddSchemaCommand(app, exitCode);
  hrg::cli::AddPackCommands(app, exitCode);
  hrg::cli::AddGroupCommand(app, exitCode);
  hrg::cli::AddCheckCommand(app, exitCode);
  if (IsUnknownCommand(app, argc, argv)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
