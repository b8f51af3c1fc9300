/*
 * Turns records into plain sorted maps and strings that tests can compare and print, and fills
 * records from such maps or from literal lists. Errors go through one formatter, whether they are
 * wanted as separate lines or as a single text, so both forms always agree.
 */
#include "support/recordhelpers.h"

namespace hrg::testing {

ItemMap SortedItems(const DataRecord& record) {
  ItemMap items;
  record.forEachItem([&items](std::string_view name, const std::string& value) {
    items.emplace(std::string(name), value);
  });
  return items;
}

ArrayItemMap SortedArrayItems(const DataRecord& record) {
  ArrayItemMap items;
  record.forEachArrayItem([&items](std::string_view name, const StringList& value) {
    items.emplace(std::string(name), value);
  });
  return items;
}

void SetItems(DataRecord& record, const ItemMap& items, const ArrayItemMap& arrayItems) {
  for (const auto& [name, value] : items) record.item(name) = value;
  for (const auto& [name, value] : arrayItems) record.arrayItem(name) = value;
}

Episode BuildEpisode(RecordItems items, RecordArrayItems arrayItems) {
  Episode episode;
  for (const auto& [name, value] : items) episode.item(name) = std::string(value);
  for (const auto& [name, values] : arrayItems) episode.arrayItem(name) = values;
  return episode;
}

// Empty parts keep their bars: field "Age", value "200", no index, message 5 and section 0 give
// "Age|200||5|0".
std::string ErrorLine(std::string_view field, std::string_view value, std::string_view index,
                      int messageId, int section) {
  return std::string(field) + "|" + std::string(value) + "|" + std::string(index) + "|" +
         std::to_string(messageId) + "|" + std::to_string(section);
}

std::vector<std::string> ErrorLines(const DataRecord& record) {
  std::vector<std::string> described;
  for (const ErrorEntry& error : record.errors) {
    described.push_back(
        ErrorLine(error.field, error.value, error.index, error.messageId, error.section));
  }
  return described;
}

std::string DescribeErrors(const std::vector<ErrorEntry>& errors) {
  std::string text;
  for (const ErrorEntry& error : errors) {
    // A formatted line contains its bars even when its fields are empty, so a non-empty text
    // reliably means that an error came before.
    if (!text.empty()) text += "; ";
    text += ErrorLine(error.field, error.value, error.index, error.messageId, error.section);
  }
  return text;
}

std::string JoinArray(const DataRecord& record, std::string_view name) {
  const StringList* list = record.findArrayItem(name);
  if (!list) return "<absent>";
  std::string text;
  // Elements "a", "" and "c" give "a,,c". An empty list gives an empty text, as does a list of one
  // empty element; only a missing item gives the marker above.
  for (size_t i = 0; i < list->size(); ++i) text += (i ? "," : "") + (*list)[i];
  return text;
}

std::string ItemText(const DataRecord& record, std::string_view name) {
  const std::string* value = record.findItem(name);
  return value ? *value : "<absent>";
}

}  // namespace hrg::testing
