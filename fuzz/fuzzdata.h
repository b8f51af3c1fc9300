#pragma once

#include <cstdint>
#include <string>

namespace hrg::fuzz {

// Stops the fuzzer with a finding when `condition` is false.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A fresh temporary folder (its path ends in '/'), removed with everything in
// it when the object is destroyed: the fuzz targets hold theirs in statics,
// so it goes when the process exits normally. Aborts when it cannot be made.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A temporary folder holding a small data set that every loader accepts: the
// code lists "Approach", "Site" and "DiagList", the rules "Always" and
// "AnyDiag", a trigger, a combination and a code text. Created once per
// process.
const std::string& SmallDataDir();

// Writes `bytes` to `path`; aborts when that fails.
void WriteFile(const std::string& path, const std::string& bytes);

// The whole file; aborts when it cannot be read.
std::string ReadFile(const std::string& path);

// The buffer rules of CS_Process (`minimum` 256) and CS_GetSchema (1): nothing
// below the minimum; a complete answer is a JSON object followed by its NUL;
// a cut one ends with a NUL in the last place.
void CheckAnswer(int result, const char* buffer, uint64_t capacity, uint64_t minimum);

}  // namespace hrg::fuzz
