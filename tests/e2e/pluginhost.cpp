#include "e2e/pluginhost.h"

#include <cstring>
#include <vector>

#include "support/files.h"

namespace hrg::testing {

void PluginHostTest::SetUp() {
  const std::string directory = MakeTempDirectory("hrg-e2e-");
  ASSERT_FALSE(directory.empty());
  copyDirectory_ = directory;
  const std::filesystem::path copy =
      copyDirectory_ /
      ("hrg-under-test" + std::filesystem::path(HRG_PLUGIN_PATH).extension().string());
  std::filesystem::copy_file(HRG_PLUGIN_PATH, copy);
  char error[512] = "";
  ASSERT_EQ(HrgHostOpen(&host_, copy.string().c_str(), error, sizeof(error)), 1) << error;
}

void PluginHostTest::TearDown() {
  HrgHostClose(&host_);
  if (!copyDirectory_.empty()) std::filesystem::remove_all(copyDirectory_);
}

PluginHostTest::Answer PluginHostTest::Process(const char* request, uint64_t capacity,
                                               int ignored) {
  // The # filling makes a missing terminator visible: strnlen then runs on into the filling, up to
  // capacity.
  std::vector<char> buffer(capacity, '#');
  Answer answer;
  answer.result = host_.Process(ignored, request, buffer.data(), capacity);
  answer.text.assign(buffer.data(), strnlen(buffer.data(), capacity));
  return answer;
}

PluginHostTest::Answer PluginHostTest::Schema(uint64_t capacity) {
  std::vector<char> buffer(capacity, '#');
  Answer answer;
  answer.result = host_.GetSchema(buffer.data(), capacity);
  answer.text.assign(buffer.data(), strnlen(buffer.data(), capacity));
  return answer;
}

}  // namespace hrg::testing
