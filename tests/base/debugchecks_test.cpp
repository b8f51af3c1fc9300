// The base containers' preconditions are asserts: a Debug or sanitizer build
// stops at a broken one instead of answering from the wrong place.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/inlinefirstlist.h"
#include "base/stablechunks.h"
#include "base/textprobe.h"
#include "base/texttable.h"

namespace hrg {
namespace {

// A row of the death test: run breaks one precondition in the child process, and name labels the
// row if that child does not die as expected.
struct BrokenPrecondition {
  const char* name;
  std::function<void()> run;
};

TEST(DebugChecksTest, BrokenPreconditionsStopTheProgram) {
#ifdef NDEBUG
  // GTEST_SKIP returns from the test body, so under NDEBUG the cases below are not run at all.
  GTEST_SKIP() << "asserts are compiled out of this build";
#endif
  // The threadsafe style starts the test binary anew for a death test instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const BrokenPrecondition cases[] = {
      {"a search index used after its table grew",
       [] {
         TextTable<int> table;
         for (int i = 0; i < 3; ++i) table.try_emplace("C" + std::to_string(i), i);
         // Taken at three entries, so the 97 added next make it stale.
         const TextTable<int>::SearchIndex index = table.searchIndex();
         for (int i = 3; i < 100; ++i) table.try_emplace("C" + std::to_string(i), i);
         static_cast<void>(index.contains("C0"));
       }},
      {"a probe whose word is not its text's", [] { TextProbe probe("ABC", 42); }},
      {"an inline-first list read past its end",
       [] {
         InlineFirstList<int> list{7};
         static_cast<void>(list[1]);
       }},
      {"stable chunks read past their end",
       [] {
         StableChunks<int> chunks;
         chunks.emplace_back(1);
         static_cast<void>(chunks[1]);
       }},
  };
  for (const BrokenPrecondition& row : cases) {
    // Matches the child's stderr, so a crash without an assert message fails.
    EXPECT_DEATH(row.run(), "Assertion") << row.name;
  }
}

}  // namespace
}  // namespace hrg
