// The plug-in's exported functions: plain C names over the single Processor.
#include <hrg/plugin.h>
#include <hrg_version.h>

#include <cstring>
#include <exception>

#include "plugin/processor.h"

namespace {

constexpr const char* kPluginName = "VH_2223";
constexpr const char* kPluginKind = "Processor";
constexpr const char* kProtocolFormat = "JSON";
constexpr const char* kDescription = "Varnholt 2022-23";
constexpr const char* kUnknownPreparationError = "unknown error during preparation";

hrg::Processor& TheProcessor() {
  // Constructed once, thread-safely, on first use; destroyed at unload.
  static hrg::Processor processor;
  return processor;
}

void CopyMessage(const char* text, char* message, uint64_t length) {
  if (message == nullptr || length == 0) return;
  const size_t size = std::strlen(text);
  const size_t copied = size < length - 1 ? size : static_cast<size_t>(length - 1);
  std::memcpy(message, text, copied);
  message[copied] = '\0';
}

}  // namespace

// Out of line so that the constructors, destructor and virtual table are
// emitted here, once, and exported with the class.
IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor&) = default;
IProcessor::~IProcessor() = default;

IProcessor& IProcessor::operator=(const IProcessor&) { return *this; }

extern "C" {

HRG_API int GetVersion(void) { return HRG_INTERFACE_VERSION; }

HRG_API IProcessor* GetPlugin(void) { return &TheProcessor(); }

HRG_API PluginInfo Info(void) {
  return PluginInfo{1, kPluginName, kPluginKind, kProtocolFormat, kDescription};
}

HRG_API const char* CS_PluginName(void) { return kPluginName; }
HRG_API const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
HRG_API const char* CS_Description(void) { return kDescription; }
HRG_API int CS_VersionMjr(void) { return HRG_VERSION_MAJOR; }
HRG_API int CS_VersionMnr(void) { return HRG_VERSION_MINOR; }

HRG_API int CS_Prepare(const char* path) {
  IProcessor* processor = GetPlugin();
  return processor->Prepare(path) ? 1 : 0;
}

HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length) {
  CopyMessage("", message, length);
  try {
    hrg::Processor& processor = TheProcessor();
    if (processor.Prepare(path)) return 1;
    CopyMessage(processor.preparationFailure().c_str(), message, length);
  } catch (const std::exception& error) {
    CopyMessage(error.what(), message, length);
  } catch (...) {
    CopyMessage(kUnknownPreparationError, message, length);
  }
  return 0;
}

HRG_API int CS_Process(int ignored, const char* request, char* buffer, uint64_t length) {
  return GetPlugin()->Process(ignored, request, buffer, length);
}

HRG_API int CS_GetSchema(char* buffer, uint64_t length) {
  return GetPlugin()->GetSchema(buffer, length);
}

}  // extern "C"
