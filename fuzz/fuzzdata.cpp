/*
 * Gives the fuzz targets a small valid set of enciphered tables in a temporary directory.
 * SmallDataDir builds it on the first call and returns the same path, with a trailing slash, from
 * then on. Any failure to create or write aborts, so no target runs on incomplete data.
 */
#include "fuzzdata.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  // Checked after close, so that a failed flush is noticed too.
  if (stream.fail()) std::abort();
}

const std::string& SmallDataDir() {
  static const std::string dir = [] {
    const std::string path = MakeDirectory();
    const auto write = [&](const char* file, const char* text) {
      WriteFile(path + file, EncipherTable(text, kDefaultTableKey));
    };
    write(kValidationListsFile, "SEX,1\nSEX,2\n");
    write(kCodeListsFile, "Approach,Y531,1\nSite,Z942,1\nDiagList,I219,1\nDiagList,S720,2\n");
    // Names must match across tables: AnyDiag uses DiagList from above, and the triggers and
    // combinations below use Always.
    write(kRulesFile,
          "Always,True,,1,1,0,Default\nAnyDiag,DataItemInList,Diagnosis,1,1,0,DiagList\n");
    write(
        kTriggersFile,
        "Setting,Kind,Value,Rule,HRG,Unused,Gate,Error\nEM,AEPatGroup,10,Always,VB01Z,,Always,\n");
    write(kCombinationsFile, "Code,Rule,Replacement\nW371,Always,W381\n");
    write(kCodeTextsFile, "HRG6,x,UZ01Z,Not grouped\n");
    return path;
  }();
  return dir;
}

}  // namespace hrg::fuzz
