#include "commands.h"

namespace hrg::cli {

// Placeholder until the command is built.
void AddCheckCommand(CLI::App&, int&) {}

}  // namespace hrg::cli
