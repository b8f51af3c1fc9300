#pragma once

#include <map>
#include <string>
#include <string_view>

namespace hrg::cli {

// HRG codes and their texts, looked up by a code given as a string_view.
using HrgTexts = std::map<std::string, std::string, std::less<>>;

// The text of every HRG in the table file Code.csv.enc at `path`, read with
// the table key `key` as the plug-in reads that file: its records of
// exactly four fields up to the first that has another count, the code in
// the third field of each "HRG6" record and its text in the fourth, a later
// record of a code replacing an earlier one. The plug-in itself keeps only
// the texts of the HRGs it assigns on its own (chapter "UZ"); these are the
// same records. Empty when the file cannot be opened.
HrgTexts ReadHrgTexts(const std::string& path, std::string_view key);

// The text of `hrg`; empty when it has none.
std::string_view HrgTextOf(const HrgTexts& texts, std::string_view hrg);

}  // namespace hrg::cli
