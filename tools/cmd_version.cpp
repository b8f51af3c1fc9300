/*
 * Registers the version command, whose callback prints the engine's text, the default reference
 * data directory and then the candidate directories in search order. A directory that is not found
 * is only reported as such: the exit code is 0 either way.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "host.h"
#include "provenance.h"

namespace hrg::cli {

void AddVersionCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand(
      "version",
      "Print the plug-in's name, description and version, and where the sample reference data "
      "(the default of --refdata) is looked for");
  command->callback([&exitCode] {
    std::printf("%s\n", EngineText(CurrentEngine()).c_str());
    const std::string chosen = DefaultRefdataDirectory();
    std::printf("default reference data: %s\n", chosen.c_str());
    std::printf("looked for in this order:\n");
    for (const RefdataCandidate& candidate : SampleRefdataCandidates()) {
      std::printf("  %s (%s)\n", candidate.directory.c_str(),
                  candidate.found ? "found" : "not found");
    }
    exitCode = 0;
  });
}

}  // namespace hrg::cli
