#pragma once

#include <string>

namespace hrg::testing {

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Replaces the file's contents with `text`.
void WriteFile(const std::string& path, const std::string& text);

// A fresh empty directory under the system's temporary directory, its name
// beginning with `prefix`; the path ends with '/'. Empty when it cannot be
// made: the caller decides how a test fails then.
std::string MakeTempDirectory(const std::string& prefix);

// Makes `link` a symbolic link to `target` in one step (a new link renamed
// over the old one), as a deployment switches releases.
void PointLinkAt(const std::string& link, const std::string& target);

}  // namespace hrg::testing
