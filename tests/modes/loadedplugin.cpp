/*
 * Opens the plug-in library, looks up its two entry points and passes requests through them.
 */
#include "loadedplugin.h"

#include "support/dynamiclibrary.h"

namespace hrg::testing {

LoadedPlugin::LoadedPlugin() : handle_(HrgOpenLibrary(HRG_PLUGIN_PATH)) {
  if (handle_) {
    prepare_ = reinterpret_cast<PrepareFunction>(HrgFindSymbol(handle_, "CS_Prepare"));
    process_ = reinterpret_cast<ProcessFunction>(HrgFindSymbol(handle_, "CS_Process"));
  }
  // Also reached when the library opened but one of the symbols is missing.
  if (!loaded()) {
    char error[512];
    HrgLibraryError(error, sizeof error);
    error_ = error;
  }
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_) HrgCloseLibrary(handle_);
}

std::string LoadedPlugin::Group(const std::string& request) const {
  // 64 KiB (1 << 16) for the response, which is read back up to its first null byte.
  std::string buffer(1 << 16, '\0');
  const int produced = process_(0, request.c_str(), buffer.data(), buffer.size());
  EXPECT_GT(produced, 0);
  return std::string(buffer.c_str());
}

}  // namespace hrg::testing
