// The plug-in's exported functions: plain C names over the single Processor.
#include <hrg/plugin.h>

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

HRG_API int GetVersion(void) { return 11; }

HRG_API IProcessor* GetPlugin(void) {
  // Constructed once, thread-safely, on first use; destroyed at unload.
  static hrg::Processor processor;
  return &processor;
}

HRG_API PluginInfo Info(void) {
  return PluginInfo{1, kPluginName, kPluginKind, kProtocolFormat, kDescription};
}

HRG_API const char* CS_PluginName(void) { return kPluginName; }
HRG_API const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
HRG_API const char* CS_Description(void) { return kDescription; }
HRG_API int CS_VersionMjr(void) { return 1; }
HRG_API int CS_VersionMnr(void) { return 0; }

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

// The message: the problems of the files that could not be read, then the
// LoadError that stopped the load, if any.
HRG_API int CS_TryPrepare(const char* path, char* message, uint64_t length) {
  MessageWriter writer(message, length);
  std::string problems;
  try {
    const bool prepared = static_cast<hrg::Processor*>(GetPlugin())->Prepare(path, &problems);
    writer.Append(problems);
    return prepared ? 1 : 0;
  } catch (const std::exception& error) {
    writer.Append(problems);
    if (!problems.empty()) writer.Append(hrg::kProblemSeparator);
    writer.Append(error.what());
  } catch (...) {
    writer.Append(hrg::kUnknownPreparationError);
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
