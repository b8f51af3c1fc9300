/*
 * Checks ParseByteSize against a table of texts, each paired with its byte count or with nullopt
 * where it must be refused.
 */
#include "serve/serveoptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace hrg::cli {
namespace {

TEST(ServeOptionsTest, ByteSizesTakeBinaryAndDecimalUnitsAndRefuseAnythingElse) {
  struct Case {
    const char* text;
    std::optional<uint64_t> bytes;
  };
  // A lone letter counts as binary, so "512k" is 524288, while "2KB" is 2000. The last two both
  // come to 2^64, one above the largest uint64_t: 17179869184 is 2^34, times 2^30 for GiB.
  const Case cases[] = {
      {"16MiB", 16ull << 20},
      {"16mib", 16ull << 20},
      {"16M", 16ull << 20},
      {"512KiB", 512ull << 10},
      {"512k", 512ull << 10},
      {"2KB", 2000},
      {"1GB", 1000000000},
      {"4GiB", 4ull << 30},
      {"1000000", 1000000},
      {"7B", 7},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"MiB", std::nullopt},
      {"16 MiB", std::nullopt},
      {"-1", std::nullopt},
      {"1.5MiB", std::nullopt},
      {"12XB", std::nullopt},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"17179869184GiB", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(ParseByteSize(each.text), each.bytes) << each.text;
}

}  // namespace
}  // namespace hrg::cli
