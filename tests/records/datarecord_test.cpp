#include "records/datarecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace hrg {
namespace {

TEST(DataRecordTest, AccessCreatesLookupDoesNot) {
  DataRecord record;
  EXPECT_EQ(record.findItem("HRG"), nullptr);
  EXPECT_EQ(record.item("HRG"), "");
  ASSERT_NE(record.findItem("HRG"), nullptr);
  EXPECT_EQ(record.findArrayItem("Diagnosis"), nullptr);
  record.arrayItem("Diagnosis").push_back("I219");
  ASSERT_NE(record.findArrayItem("Diagnosis"), nullptr);
  EXPECT_EQ(record.findArrayItem("Diagnosis")->size(), 1u);
}

// Searches with a digest computed by the caller rely on it being the name's:
// a Debug or sanitizer build stops at one that is not.
TEST(DataRecordTest, DigestOfAnotherNameStopsDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out of this build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DataRecord record;
  const uint64_t digest = DataRecord::DigestOf("Diagnosis");
  EXPECT_DEATH(record.item("Procedure", digest), "Assertion");
  EXPECT_DEATH(record.findArrayItem("Procedure", digest), "Assertion");
}

TEST(DataRecordTest, InsertKeepsAnExistingValue) {
  DataRecord record;
  EXPECT_TRUE(record.insertItem("PBC", "PBC01A"));
  EXPECT_FALSE(record.insertItem("PBC", "PBC02U1"));
  EXPECT_EQ(record.item("PBC"), "PBC01A");
}

TEST(DataRecordTest, StringAndArrayItemsOfOneNameAreUnrelated) {
  DataRecord record;
  record.item("Procedure") = "W371";
  record.arrayItem("Procedure").push_back("X623");
  EXPECT_EQ(*record.findItem("Procedure"), "W371");
  EXPECT_EQ(record.findArrayItem("Procedure")->front(), "X623");
}

// Names the lookup must tell apart: empty, 1 to 7 bytes (encoded exactly),
// 8 bytes and longer (hashed), names sharing a prefix or a suffix, bytes
// above 0x7F and an embedded NUL.
std::vector<std::string> AwkwardNames() {
  std::vector<std::string> names = {
      "", "A", "a", "AB", "ABC", "ABD", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH",
      "ABCDEFGHI", "XBCDEFGHI", "ABCDEFGHIJ", "Diagnosis", "DiagnosisOld", "Procedure",
      "ProcedureOld", "GroupingMethodFlag", "GroupingMethodFlaG", "HRG", "EpiDurArray",
      "SpellReportingEpiDur",
      // Same digests as two names the record keeps in fixed places.
      "GroupingXXthodFlag", "SpellRepXXXXngEpiDur",
      // Same first and last 8 bytes and length, so same digest:
      // held in place (17 and 20 bytes) and on the heap (21).
      "ABCDEFGH1JKLMNOPQ", "ABCDEFGH2JKLMNOPQ", "ABCDEFGHIJ1LMNOPQRST", "ABCDEFGHIJ2LMNOPQRST",
      "ABCDEFGHIJ1KLMNOPQRST", "ABCDEFGHIJ2KLMNOPQRST", "\xC3\xA9t\xC3\xA9", "\xFF\xFF\xFF\xFF"};
  names.push_back(std::string("AB\0C", 4));
  names.push_back(std::string("ABCDEFGH\0", 9));
  names.push_back(std::string(40, 'N') + "1");
  names.push_back(std::string(40, 'N') + "2");
  for (int i = 0; i < 100; ++i) names.push_back("Item" + std::to_string(i));
  return names;
}

// Fills a record with every name as a string and an array item, then erases
// and re-creates some and adds enough items to need several chunks.
DataRecord FilledRecord(const std::vector<std::string>& names) {
  DataRecord record;
  for (const std::string& name : names) {
    record.item(name) = "v:" + name;
    record.arrayItem(name).push_back("l:" + name);
  }
  EXPECT_TRUE(record.eraseItem("ABC"));
  EXPECT_FALSE(record.eraseItem("ABC"));
  EXPECT_TRUE(record.eraseArrayItem("Diagnosis"));
  record.item("ABC") = "v:ABC";
  for (int i = 0; i < 200; ++i) record.item("Later" + std::to_string(i));
  return record;
}

void ExpectHoldsEveryName(const DataRecord& record, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string* value = record.findItem(name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, "v:" + name);
    const StringList* list = record.findArrayItem(name);
    if (name == "Diagnosis") {
      EXPECT_EQ(list, nullptr);
    } else {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(*list, StringList{"l:" + name});
    }
  }
  EXPECT_EQ(record.findItem("ABCDEFGHIJK"), nullptr);
  EXPECT_EQ(record.findItem(std::string_view("AB\0D", 4)), nullptr);
  EXPECT_EQ(record.itemCount(), names.size() + 200);
  EXPECT_EQ(record.arrayItemCount(), names.size() - 1);
}

// The names a record keeps in fixed places are found alike whether the name
// is a constant, resolved when the library is compiled, or a text known only
// at run time; a name that shares such a name's digest is another item.
TEST(DataRecordTest, ConstantAndRuntimeNamesReachTheSameItems) {
  static_assert(DataRecord::DigestOf("GroupingXXthodFlag") ==
                DataRecord::DigestOf("GroupingMethodFlag"));
  DataRecord record;
  const std::string known = "GroupingMethodFlag";
  const std::string twin = "GroupingXXthodFlag";
  record.item(twin) = "twin";
  record.item("GroupingMethodFlag") = "known";
  record.arrayItem(std::string("Diagnosis")).push_back("A01");
  EXPECT_EQ(record.findItem(known), record.findItem("GroupingMethodFlag"));
  EXPECT_EQ(&record.item(known), &record.item("GroupingMethodFlag"));
  EXPECT_EQ(*record.findItem("GroupingMethodFlag"), "known");
  EXPECT_EQ(*record.findItem("GroupingXXthodFlag"), "twin");
  EXPECT_EQ(record.findArrayItem("Diagnosis"), record.findArrayItem(std::string("Diagnosis")));
  EXPECT_FALSE(record.insertItem("GroupingMethodFlag", "again"));
  EXPECT_TRUE(record.eraseItem(known));
  EXPECT_EQ(record.findItem("GroupingMethodFlag"), nullptr);
  EXPECT_EQ(*record.findItem(twin), "twin");
  EXPECT_TRUE(record.insertItem("GroupingMethodFlag", "new"));
  std::string order;
  record.forEachItem([&order](std::string_view name, const std::string& value) {
    order += std::string(name) + "=" + value + ";";
  });
  EXPECT_EQ(order, "GroupingXXthodFlag=twin;GroupingMethodFlag=new;");
}

// A value keeps its address while the record grows over several chunks.
TEST(DataRecordTest, ValuesKeepTheirPlaceWhileTheRecordGrows) {
  const std::vector<std::string> names = AwkwardNames();
  DataRecord record;
  std::vector<std::string*> values;
  std::vector<StringList*> lists;
  for (const std::string& name : names) {
    values.push_back(&record.item(name));
    *values.back() = "v:" + name;
    lists.push_back(&record.arrayItem(name));
    lists.back()->push_back("l:" + name);
    // Every name created so far is found, while the record is scanned and
    // after it switched to its table.
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(record.findItem(names[i]), values[i]) << "'" << names[i] << "' after " << name;
    }
  }
  for (int i = 0; i < 500; ++i) record.item("Later" + std::to_string(i)) = "x";
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(record.findItem(names[i]), values[i]);
    EXPECT_EQ(&record.item(names[i]), values[i]);
    EXPECT_EQ(*values[i], "v:" + names[i]);
    EXPECT_EQ(record.findArrayItem(names[i]), lists[i]);
    EXPECT_EQ(*lists[i], StringList{"l:" + names[i]});
  }
}

// A copy is deep: it holds everything and shares no value with its source.
// A move takes the values along (same addresses) and leaves the source empty
// and usable. Assignment drops what the target held.
TEST(DataRecordTest, CopiesAreDeepAndMovesTakeTheValuesAlong) {
  const std::vector<std::string> names = AwkwardNames();
  struct Case {
    const char* name;
    DataRecord (*make)(DataRecord& source);
    bool moves;
  } cases[] = {
      {"copy construct", [](DataRecord& source) { return DataRecord(source); }, false},
      {"copy assign",
       [](DataRecord& source) {
         DataRecord target;
         target.item("Stale") = "x";
         target.arrayItem("Stale").push_back("x");
         target = source;
         return target;
       },
       false},
      {"move construct", [](DataRecord& source) { return DataRecord(std::move(source)); }, true},
      {"move assign",
       [](DataRecord& source) {
         DataRecord target;
         target.item("Stale") = "x";
         target.arrayItem("Stale").push_back("x");
         target = std::move(source);
         return target;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord source = FilledRecord(names);
    const std::string* sourceValue = source.findItem("Item7");
    const StringList* sourceList = source.findArrayItem("Item7");
    DataRecord target = c.make(source);
    ExpectHoldsEveryName(target, names);
    EXPECT_EQ(target.findItem("Stale"), nullptr);
    EXPECT_EQ(target.findArrayItem("Stale"), nullptr);
    EXPECT_EQ(target.findItem("Item7") == sourceValue, c.moves);
    EXPECT_EQ(target.findArrayItem("Item7") == sourceList, c.moves);
    if (c.moves) {
      EXPECT_EQ(source.itemCount(), 0u);
      EXPECT_EQ(source.arrayItemCount(), 0u);
      EXPECT_EQ(source.findItem("Item7"), nullptr);
    } else {
      ExpectHoldsEveryName(source, names);
    }
    // Both stay independent and usable.
    source.item("Item7") = "source";
    target.item("New") = "target";
    EXPECT_EQ(*target.findItem("Item7"), "v:Item7");
    EXPECT_EQ(source.findItem("New"), nullptr);
  }
}

// Items are visited in the order they were created, erased ones left out.
TEST(DataRecordTest, VisitsItemsInCreationOrder) {
  DataRecord record;
  record.item("b") = "1";
  record.insertItem("a", "2");
  record.item("c") = "3";
  record.eraseItem("a");
  record.item("a") = "4";
  std::string seen;
  record.forEachItem([&seen](std::string_view name, const std::string& value) {
    seen += std::string(name) + "=" + value + ";";
  });
  EXPECT_EQ(seen, "b=1;c=3;a=4;");
}

// Erasing rebuilds the lookup table; the values left keep their addresses,
// stay found and keep their order while the record grows over further
// blocks, and a re-created name (a long one held off the entry) is new.
TEST(DataRecordTest, ErasingKeepsTheOtherValuesInPlaceAcrossBlocks) {
  const std::vector<std::string> names = AwkwardNames();
  DataRecord record;
  std::vector<std::string*> values;
  for (const std::string& name : names) values.push_back(&(record.item(name) = "v:" + name));
  const std::string longName = std::string(40, 'N') + "1";
  std::string expectedOrder;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i % 3 == 0 || names[i] == longName) {
      EXPECT_TRUE(record.eraseItem(names[i])) << names[i];
    } else {
      expectedOrder += names[i] + ";";
    }
  }
  for (int i = 0; i < 300; ++i) record.item("Later" + std::to_string(i));
  record.item(longName) = "again";
  expectedOrder += longName + ";";
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    if (names[i] == longName) {
      EXPECT_EQ(*record.findItem(longName), "again");
    } else if (i % 3 == 0) {
      EXPECT_EQ(record.findItem(names[i]), nullptr);
    } else {
      EXPECT_EQ(record.findItem(names[i]), values[i]);
      EXPECT_EQ(*values[i], "v:" + names[i]);
    }
  }
  std::string order;
  record.forEachItem([&order](std::string_view name, const std::string&) {
    if (name.substr(0, 5) != "Later") order += std::string(name) + ";";
  });
  EXPECT_EQ(order, expectedOrder);
}

// Records grow in a vector as episodes do: moved, not copied, and whole.
TEST(DataRecordTest, EpisodesSurviveAGrowingVector) {
  static_assert(std::is_nothrow_move_constructible_v<Episode>);
  std::vector<Episode> episodes;
  for (int i = 0; i < 50; ++i) {
    Episode& episode = episodes.emplace_back();
    episode.item("Id") = std::to_string(i);
    episode.arrayItem("Diagnosis").push_back("D" + std::to_string(i));
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(episodes[i].itemOrEmpty("Id"), std::to_string(i));
    EXPECT_EQ(episodes[i].findArrayItem("Diagnosis")->front(), "D" + std::to_string(i));
  }
}

TEST(SpellTest, OutputRecordStartsAtTheSpellItself) {
  Spell spell;
  EXPECT_EQ(spell.outputRecord, &spell);
  EXPECT_FALSE(spell.success);
  EXPECT_TRUE(spell.episodes.empty());
}

}  // namespace
}  // namespace hrg
