#pragma once

#include <span>
#include <string_view>

namespace hrg::cli {

// A file built into the tool at build time (cmake/EmbedFiles.cmake), so that
// `hrg serve` reads nothing but its tables at run time.
struct EmbeddedFile {
  std::string_view name;  // its path in the source tree below its folder: "page/index.html"
  std::string_view bytes;
};

// The page of `hrg serve` (page/*), its OpenAPI description (openapi.json)
// and the bundled examples (examples/*.jsonl).
std::span<const EmbeddedFile> EmbeddedFiles();

// The bytes of the file `name`; empty when there is none.
std::string_view EmbeddedBytes(std::string_view name);

}  // namespace hrg::cli
