#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// `text` with ASCII letters in lower (upper) case: names are compared
// without regard to case this way.
inline std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}
inline std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// "a, b, c", for messages that list names (or parts, with another separator).
inline std::string Joined(const std::vector<std::string>& names,
                          std::string_view separator = ", ") {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += separator;
    joined += name;
  }
  return joined;
}

}  // namespace hrg::cli
