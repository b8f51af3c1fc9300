#pragma once

#include <stdlib.h>

#include <string>

namespace hrg::testing {

// Sets the environment variable `name` of this process to `value`.
inline void SetEnvironment(const std::string& name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

// Removes the environment variable `name` from this process.
inline void UnsetEnvironment(const std::string& name) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), "");  // an empty value removes it there
#else
  unsetenv(name.c_str());
#endif
}

}  // namespace hrg::testing
