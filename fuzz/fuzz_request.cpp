// CS_Process on arbitrary request bytes, with the sample data prepared. The
// first two bytes choose the capacity of the output buffer, which is a heap
// block of exactly that size, so any write past it is caught.

#include <hrg/plugin.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzdata.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("HRG_FUZZ_REFDATA");
  if (CS_Prepare(dir != nullptr ? dir : HRG_SAMPLE_DIR) != 1) std::abort();
  return 0;
}

namespace {

constexpr uint64_t kMinimumCapacity = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint64_t capacity = data[0] | (static_cast<uint64_t>(data[1]) << 8);
  const std::string request(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::unique_ptr<char[]> buffer(new char[capacity]);
  const int result = CS_Process(0, request.c_str(), buffer.get(), capacity);
  hrg::fuzz::CheckAnswer(result, buffer.get(), capacity, kMinimumCapacity);
  return 0;
}
