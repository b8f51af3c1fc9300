// hrg: the command-line host of the grouping engine.
#include <CLI/CLI.hpp>

#include "commands.h"
#include "host.h"

int main(int argc, char** argv) {
  // Named, so that the help shows "hrg" wherever the executable lies.
  CLI::App app{"hrg: groups hospital activity into HRGs with the hrg plug-in", "hrg"};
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
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
