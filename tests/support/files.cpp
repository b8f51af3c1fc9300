/*
 * Reads and writes whole files as raw bytes, and makes the temporary directories and symbolic
 * links that tests need.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace hrg::testing {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string MakeTempDirectory(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  // create_directory makes the directory only when no other has the name.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    // A directory that already exists gives false without an error, and the loop draws another
    // number; a real error ends the search.
    if (std::filesystem::create_directory(candidate, error))
      return candidate.generic_string() + '/';
    if (error) return "";
  }
  return "";
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

void PointLinkAt(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  // A leftover link of this name would make create_symlink fail; removing one that does not exist
  // is no error.
  std::filesystem::remove(fresh);
  std::filesystem::create_symlink(target, fresh);
  std::filesystem::rename(fresh, link);
}

}  // namespace hrg::testing
