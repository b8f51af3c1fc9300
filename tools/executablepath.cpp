#include "executablepath.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace hrg::cli {

#if defined(_WIN32)

std::filesystem::path ExecutablePath() {
  // The path may be longer than MAX_PATH: the buffer grows until the whole
  // path and its NUL fit (a full buffer means it was cut).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return {};
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};  // the longest path Windows allows
    buffer.resize(buffer.size() * 2);
  }
}

#else

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

#endif

}  // namespace hrg::cli
