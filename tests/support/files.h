#pragma once

#include <string>

namespace hrg::testing {

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Replaces the file's contents with `text`.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace hrg::testing
