#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hrg {

// The kind of a data item. None: the name is not registered.
enum class FieldType : int { None = 0, String = 1, StringArray = 2 };

struct FieldAttribute {
  std::string name;
  std::string value;
};

using FieldAttributeList = std::vector<FieldAttribute>;

// The kind of a registered item name; FieldType::None for any other name.
// The catalogue is immutable and built before any export runs.
FieldType FieldTypeOf(std::string_view name);

// The schema attributes of an input field for a mode: the mode's own list when
// it has one for the name, otherwise the general list, otherwise null.
const FieldAttributeList* FieldAttributesFor(std::string_view mode, std::string_view name);

// Number of registered names (for tests and the checker).
size_t RegisteredFieldCount();

}  // namespace hrg
