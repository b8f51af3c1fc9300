/*
 * Supplies the fuzz targets with files and checks the answers they get in a buffer. The first
 * request for the small data set makes a unique folder and writes six enciphered tables there;
 * later ones return the same path. File trouble aborts, while a broken buffer rule traps through
 * Check.
 */
#include "fuzzdata.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefilewriter.h"

namespace hrg::fuzz {
namespace {

std::string MakeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hrg-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  return std::string(buffer.data()) + '/';
}

}  // namespace

TemporaryFolder::TemporaryFolder() : path_(MakeDirectory()) {}

TemporaryFolder::~TemporaryFolder() {
  // With an error_code, a failed removal does not throw filesystem_error out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a write failing only then still shows in fail().
  stream.close();
  if (stream.fail()) std::abort();
}

std::string ReadFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) std::abort();
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

const std::string& SmallDataDir() {
  static const TemporaryFolder folder;
  static const bool written = [] {
    const auto write = [](const char* file, const char* text) {
      WriteFile(folder.path() + file, EncipherTable(text, kDefaultTableKey));
    };
    write(kValidationListsFile, "SEX,1\nSEX,2\n");
    write(kCodeListsFile, "Approach,Y531,1\nSite,Z942,1\nDiagList,I219,1\nDiagList,S720,2\n");
    // Names must match across tables: AnyDiag uses DiagList from above, and the trigger and
    // combination below use Always.
    write(kRulesFile,
          "Always,True,,1,1,0,Default\nAnyDiag,DataItemInList,Diagnosis,1,1,0,DiagList\n");
    write(
        kTriggersFile,
        "Setting,Kind,Value,Rule,HRG,Unused,Gate,Error\nEM,AEPatGroup,10,Always,VB01Z,,Always,\n");
    write(kCombinationsFile, "Code,Rule,Replacement\nW371,Always,W381\n");
    write(kCodeTextsFile, "HRG6,x,UZ01Z,Not grouped\n");
    return true;
  }();
  Check(written);
  return folder.path();
}

void CheckAnswer(int result, const char* buffer, uint64_t capacity, uint64_t minimum) {
  if (buffer == nullptr || capacity < minimum || capacity == 0) {
    Check(result == 0);
    return;
  }
  Check(result > 0);
  const uint64_t produced = static_cast<uint64_t>(result);
  // The count includes the NUL: `{}` gives 3, with the NUL at index 2. A result equal to
  // `capacity` may be a cut text, so it is not parsed.
  if (produced < capacity) {
    Check(buffer[produced - 1] == '\0' && std::strlen(buffer) == produced - 1);
    rapidjson::Document document;
    Check(!document.Parse(buffer).HasParseError() && document.IsObject());
    return;
  }
  Check(buffer[capacity - 1] == '\0');
}

}  // namespace hrg::fuzz
