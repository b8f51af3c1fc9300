// hrg: the command-line host of the grouping engine.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "commands.h"
#include "host.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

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
#if defined(_WIN32)
  // Bytes in and out as they are: no CR added before each LF of the output,
  // no CR taken away or Ctrl-Z taken as the end of the input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Named, so that the help shows "hrg" wherever the executable lies.
  CLI::App app{"hrg: groups hospital activity into HRGs with the hrg plug-in", "hrg"};
  // Options begin with '-' on every platform: "/data/tables" is a path.
  // Set before the commands are added, which take it over.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  int exitCode = 0;
  hrg::cli::AddVersionCommand(app, exitCode);
  hrg::cli::AddSchemaCommand(app, exitCode);
  hrg::cli::AddPackCommands(app, exitCode);
  hrg::cli::AddGroupCommand(app, exitCode);
  hrg::cli::AddCheckCommand(app, exitCode);
#ifdef HRG_WITH_SERVE
  hrg::cli::AddServeCommand(app, exitCode);
#endif
  // Set after the commands are added, so that only the tool's own help (and
  // hrg(1)) carries it, not that of each command.
  app.footer(hrg::cli::kRefdataSearchHelp);
  if (IsUnknownCommand(app, argc, argv)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
