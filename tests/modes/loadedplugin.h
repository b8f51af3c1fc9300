#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hrg::testing {

// The plug-in as a host sees it: loaded from its file, reached by name.
class LoadedPlugin {
 public:
  LoadedPlugin();
  ~LoadedPlugin();
  // Owns the library handle.
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool loaded() const { return prepare_ && process_; }
  // Why loading failed, when it did.
  const std::string& error() const { return error_; }
  int Prepare(const std::string& path) const { return prepare_(path.c_str()); }
  // The response to `request`; a request the plug-in cannot answer fails the test.
  std::string Group(const std::string& request) const;

 private:
  using PrepareFunction = int (*)(const char*);
  using ProcessFunction = int (*)(int, const char*, char*, uint64_t);
  void* handle_;
  std::string error_;
  PrepareFunction prepare_ = nullptr;
  ProcessFunction process_ = nullptr;
};

}  // namespace hrg::testing
