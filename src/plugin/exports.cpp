// The plug-in's exported functions: plain C names over the single Processor.
#include <hrg/plugin.h>
#include <hrg_version.h>

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "plugin/processor.h"

namespace {

constexpr const char* kPluginName = "VH_2223";
constexpr const char* kPluginKind = "Processor";
constexpr const char* kProtocolFormat = "JSON";
constexpr const char* kDescription = "Varnholt 2022-23";

hrg::Processor& TheProcessor() {
  // Constructed once, thread-safely, on first use; destroyed at unload.
  static hrg::Processor processor;
  return processor;
}

// Writes texts one after another into the host's message buffer, cut to its
// length and always NUL-terminated; allocates nothing, so it can report even
// when memory has run out.
class MessageWriter {
 public:
  MessageWriter(char* message, uint64_t length)
      : message_(message), capacity_(message == nullptr || length == 0 ? 0 : length - 1) {
    if (message_ != nullptr && length > 0) message_[0] = '\0';
  }

  void Append(std::string_view text) {
    if (message_ == nullptr) return;
    const uint64_t room = capacity_ - used_;
    const size_t copied = text.size() < room ? text.size() : static_cast<size_t>(room);
    std::memcpy(message_ + used_, text.data(), copied);
    used_ += copied;
    message_[used_] = '\0';
  }

 private:
  char* message_;
  uint64_t capacity_;
  uint64_t used_ = 0;
};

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
  // Processor::Prepare lets only a LoadError through; constructing the
  // processor on this first call may still run out of memory.
  try {
    return GetPlugin()->Prepare(path) ? 1 : 0;
  } catch (const hrg::LoadError&) {
    throw;
  } catch (...) {
    return 0;
  }
}

// The message: why the preparation failed (the files that could not be read,
// the modes that could not be initialised), then the LoadError that stopped
// the load, if any.
HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length) {
  MessageWriter writer(message, length);
  try {
    hrg::Processor& processor = TheProcessor();
    try {
      const bool prepared = processor.Prepare(path);
      if (!prepared) writer.Append(processor.preparationFailure());
      return prepared ? 1 : 0;
    } catch (const std::exception& error) {
      const std::string& problems = processor.preparationFailure();
      writer.Append(problems);
      if (!problems.empty()) writer.Append(hrg::kProblemSeparator);
      writer.Append(error.what());
    }
  } catch (...) {
    writer.Append(hrg::kUnknownPreparationError);
  }
  return 0;
}

// Returns 0 when the buffer is null or shorter than 256 bytes; the first argument has no effect on
// the result.
HRG_API int CS_Process(int ignored, const char* request, char* buffer, uint64_t length) {
  return GetPlugin()->Process(ignored, request, buffer, length);
}

HRG_API int CS_GetSchema(char* buffer, uint64_t length) {
  return GetPlugin()->GetSchema(buffer, length);
}

}  // extern "C"
