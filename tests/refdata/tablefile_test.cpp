#include "refdata/tablefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

std::string ReadAllOf(TableFile file) {
  std::string bytes(file.size() + 1, '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(file.problem(), "");
  return bytes;
}

#if !defined(_WIN32)  // the folder is followed by a link; Windows resolves its path once
// A folder switched (a symbolic link swapped for a new release) while its six
// files were opened one by one by path gave a mixture of two releases. Every
// file opened through one TableFolder comes from the folder it resolved.
TEST(TableFolderTest, FilesComeFromTheFolderResolvedFirst) {
  const testing::TableFixtureDir root({});
  for (const char* release : {"a", "b"}) {
    std::filesystem::create_directory(root.path() + release);
    testing::WriteFile(root.path() + release + "/x.csv.enc", release);
  }
  const std::string link = root.path() + "current";
  testing::PointLinkAt(link, root.path() + "a");
  const TableFolder folder(link + "/");
  testing::PointLinkAt(link, root.path() + "b");
  EXPECT_EQ(ReadAllOf(folder.Open("x.csv.enc")), "a");
  EXPECT_EQ(ReadAllOf(TableFolder(link + "/").Open("x.csv.enc")), "b");
}
#endif

// The directory string is a plain prefix of each path: what follows its last
// separator begins every file name.
TEST(TableFolderTest, PrefixBeginsEveryFileName) {
  const testing::TableFixtureDir root({});
  testing::WriteFile(root.path() + "old-x.csv.enc", "old");
  const TableFile file = TableFolder(root.path() + "old-").Open("x.csv.enc");
  EXPECT_EQ(file.name(), "old-x.csv.enc");
  EXPECT_EQ(file.size(), 3u);
  EXPECT_EQ(ReadAllOf(TableFolder(root.path() + "old-").Open("x.csv.enc")), "old");

  const TableFolder absent(root.path() + "absent/");
  EXPECT_EQ(absent.problem(), "the folder " + root.path() + "absent/ is missing");
  const TableFile missing = absent.Open("x.csv.enc");
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.missing());
  EXPECT_EQ(missing.problem(),
            "x.csv.enc cannot be opened: the folder " + root.path() + "absent/ is missing");
}

}  // namespace
}  // namespace hrg
