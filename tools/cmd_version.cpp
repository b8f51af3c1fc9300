/*
 * Prints the plug-in's name, description and version numbers, asking the plug-in directly, without
 * preparing any reference data first.
 */
#include <hrg/plugin.h>

#include <cstdio>

#include "commands.h"

namespace hrg::cli {

void AddVersionCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand("version", "Print the plug-in's name, description and version");
  command->callback([&exitCode] {
    std::printf("%s (%s) plug-in version %d.%d, interface %d\n", CS_PluginName(), CS_Description(),
                CS_VersionMjr(), CS_VersionMnr(), GetVersion());
    exitCode = 0;
  });
}

}  // namespace hrg::cli
