/*
 * Loads the plug-in library and looks up its two entry points; a failed load or lookup leaves a
 * null pointer, so callers check loaded() before Prepare or Group.
 */
#include "loadedplugin.h"

#include <dlfcn.h>

namespace hrg::testing {

LoadedPlugin::LoadedPlugin() : handle_(dlopen(HRG_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) return;
  prepare_ = reinterpret_cast<PrepareFunction>(dlsym(handle_, "CS_Prepare"));
  process_ = reinterpret_cast<ProcessFunction>(dlsym(handle_, "CS_Process"));
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_) dlclose(handle_);
}

std::string LoadedPlugin::Group(const std::string& request) const {
  std::string buffer(1 << 16, '\0');
  const int produced = process_(0, request.c_str(), buffer.data(), buffer.size());
  EXPECT_GT(produced, 0);
  // Copies up to the first NUL, dropping the unused rest of the buffer.
  return std::string(buffer.c_str());
}

}  // namespace hrg::testing
