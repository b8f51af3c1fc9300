#pragma once

#include <filesystem>

namespace hrg::cli {

// The absolute path of the running program's own executable file, with
// symbolic links resolved where the platform does so (Linux); empty when the
// platform cannot tell. Data installed beside the program is found from it,
// so a moved installation keeps working.
std::filesystem::path ExecutablePath();

}  // namespace hrg::cli
