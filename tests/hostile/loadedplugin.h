#pragma once

// The built plug-in loaded the way a host loads it: through the dynamic
// loader, driven only through its exported C functions.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/dynamiclibrary.h"

namespace hrg::testing {

class LoadedPlugin {
 public:
  using PrepareFn = int (*)(const char*);
  using TryPrepareFn = int (*)(const char*, char*, uint64_t);
  using ProcessFn = int (*)(int, const char*, char*, uint64_t);
  using SchemaFn = int (*)(char*, uint64_t);

  // A private instance of the plug-in with its own, unprepared processor: the
  // library file is copied under a new name, so the loader maps it afresh
  // instead of handing out the instance another test has prepared.
  static std::unique_ptr<LoadedPlugin> Fresh() {
    static std::atomic<int> counter{0};
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() /
        ("hrg-plugin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
         std::filesystem::path(HRG_PLUGIN_PATH).extension().string());
    std::filesystem::copy_file(HRG_PLUGIN_PATH, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(copy));
  }

  ~LoadedPlugin() {
    if (handle_ != nullptr) HrgCloseLibrary(handle_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  PrepareFn prepare = nullptr;
  TryPrepareFn tryPrepare = nullptr;
  ProcessFn process = nullptr;
  SchemaFn schema = nullptr;

 private:
  explicit LoadedPlugin(std::filesystem::path path) : path_(std::move(path)) {
    handle_ = HrgOpenLibrary(path_.string().c_str());
    if (handle_ == nullptr) {
      char error[512];
      HrgLibraryError(error, sizeof error);
      throw std::runtime_error(error);
    }
    prepare = Resolve<PrepareFn>("CS_Prepare");
    tryPrepare = Resolve<TryPrepareFn>("CS_TryPrepare");
    process = Resolve<ProcessFn>("CS_Process");
    schema = Resolve<SchemaFn>("CS_GetSchema");
  }

  template <typename Fn>
  Fn Resolve(const char* name) {
    void* symbol = HrgFindSymbol(handle_, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn>(symbol);
  }

  std::filesystem::path path_;
  void* handle_ = nullptr;
};

}  // namespace hrg::testing
