/*
 * Loads one record type of a keyed table file into an ordered map and looks codes up in it. A
 * failed open and an unknown code both give an empty result, not an error.
 */
#include "hrgtexts.h"

#include <vector>

#include "refdata/tablefilereader.h"

namespace hrg::cli {
namespace {

// The code type of Code.csv's HRG records, and the fields of every record.
constexpr std::string_view kHrgCodeType = "HRG6";
constexpr int kCodeTextFields = 4;

}  // namespace

HrgTexts ReadHrgTexts(const std::string& path, std::string_view key) {
  HrgTexts texts;
  TableFileReader reader;
  if (!reader.Open(path, key, TableFileOptions{})) return texts;
  while (reader.ReadRecord() == kCodeTextFields) {
    const std::vector<std::string>& fields = reader.fields();
    if (fields[0] == kHrgCodeType) texts.insert_or_assign(fields[2], fields[3]);
  }
  return texts;
}

std::string_view HrgTextOf(const HrgTexts& texts, std::string_view hrg) {
  const auto found = texts.find(hrg);
  // The view points into the map's own string, so it holds only while that entry stays unchanged.
  return found == texts.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace hrg::cli
