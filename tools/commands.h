#pragma once

#include <CLI/CLI.hpp>

namespace hrg::cli {

// Each command registers itself on the app; its callback sets the exit code.
// Exit codes: 0 success, 1 a run that could not be done (unreadable reference
// data, a file that cannot be written), 2 unusable arguments.
void AddVersionCommand(CLI::App& app, int& exitCode);
void AddSchemaCommand(CLI::App& app, int& exitCode);
void AddPackCommands(CLI::App& app, int& exitCode);  // pack, unpack
void AddGroupCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);
#ifdef HRG_WITH_SERVE
void AddServeCommand(CLI::App& app, int& exitCode);  // tools/serve/
#endif

}  // namespace hrg::cli
