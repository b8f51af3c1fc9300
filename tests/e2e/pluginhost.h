#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "e2e/chost.h"

namespace hrg::testing {

// Each test gets a fresh copy of the built plug-in, loaded under its own
// name, so that no state of the single Processor leaks from one test into
// the next even when all tests run in one process.
class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct Answer {
    int result = 0;
    std::string text;
  };
  Answer Process(const char* request, uint64_t capacity = 1 << 16, int ignored = 0);
  Answer Schema(uint64_t capacity = 1 << 20);

  HrgHost host_{};
  std::filesystem::path copyDirectory_;
};

}  // namespace hrg::testing
