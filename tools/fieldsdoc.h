#pragma once

#include <string>

namespace hrg::cli {

// The tables of docs/fields.md that the schema document gives: for every
// mode, its episode limit, whether hosts hide its spell output, and its
// input and output fields with their kinds and attributes, as Markdown.
// Empty when `schema` is not a schema document.
std::string FieldTablesMarkdown(const std::string& schema);

}  // namespace hrg::cli
