#pragma once

// RapidJSON as the command line uses it: through the plug-in's own header,
// so that the tool's code and the plug-in's code linked into it see the
// same definitions (a broken precondition throws), with the parts only the
// tool uses. Include RapidJSON in the tool only through this header.

// The plug-in's header must come before any of RapidJSON's.
// clang-format off
#include "plugin/json.h"
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
// clang-format on

#include <string>
#include <string_view>

#include "plugin/plainjsonscanner.h"

namespace hrg::cli {

// The writer of JSON files meant for people to read too (--provenance).
using PrettyJsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Writes `text` as a JSON string, whatever bytes it holds.
template <typename Writer>
void WriteString(Writer& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Reads `text` into `handler` from a copy in `copy` (the handler's texts
// point into it): by the plug-in's scanner of plain texts when the text is
// in that form, else by RapidJSON in place, which decides as it always
// does. The scanner may give up midway, so RapidJSON starts from the
// beginning with the handler Reset. The reading ends at the text's first
// zero byte.
template <typename Handler>
rapidjson::ParseResult ReadJson(std::string_view text, std::string& copy, Handler& handler) {
  copy.assign(text);
  copy.append(PlainJsonScanner::kPadding, '\0');
  if (PlainJsonScanner::Scan(copy.data(), handler) == PlainJsonScanner::Result::Read) return {};
  handler.Reset();
  rapidjson::InsituStringStream stream(copy.data());
  rapidjson::Reader reader;
  return reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
}

}  // namespace hrg::cli
