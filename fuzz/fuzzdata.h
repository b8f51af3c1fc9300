#pragma once

#include <string>

namespace hrg::fuzz {

// A temporary directory (ending in '/') holding a small data set that every
// loader accepts: the code lists "Approach", "Site" and "DiagList", the rules
// "Always" and "AnyDiag", a trigger, a combination and a code text. Created
// once per process.
const std::string& SmallDataDir();

// Writes `bytes` to `path`; aborts when that fails.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace hrg::fuzz
