// Many threads group requests of every mode at once through the exports and
// must get, byte for byte, the answers that one thread gets alone.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostile/loadedplugin.h"

namespace hrg::testing {
namespace {

// Builds a fixed set of requests from the plug-in's own schema and the sample tables, records the
// answer to each on one thread, then has all threads repeat them and compares. The schema supplies
// the modes and their field names, the value pool fills the fields, and a seeded generator makes
// the choices. Preparation, requests and expected answers must be complete before the first thread
// starts, since the threads share them without a lock. Only two atomics are written in common, and
// they are checked after the join.
constexpr int kThreads = 16;
// The full count runs under ThreadSanitizer too (about half a minute on two
// cores); HRG_CONCURRENCY_ITERATIONS sets another for a quicker or longer run.
constexpr int kDefaultIterations = 10000;
// Size in bytes (1048576) of each response and schema buffer, including the one that every thread
// owns.
constexpr uint64_t kCapacity = 1 << 20;

// Text that is not a number gives 0 from atoi, so an unset, unreadable, zero or negative setting
// falls back to the default, while "250" gives 250.
int Iterations() {
  const char* value = std::getenv("HRG_CONCURRENCY_ITERATIONS");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : kDefaultIterations;
}

// The closing slash is part of the result because the plug-in refuses a directory path without
// one. An empty string means that the directory does not exist, which the test turns into a
// failure.
std::string SampleDataDir() {
  const std::filesystem::path dir = std::filesystem::path(HRG_BINARY_DIR) / "data" / "sample";
  return std::filesystem::is_directory(dir) ? dir.string() + "/" : std::string();
}

struct Answer {
  int result = 0;
  std::string text;
  bool operator==(const Answer&) const = default;
};

Answer Ask(const LoadedPlugin& plugin, const std::string& request, std::vector<char>& buffer) {
  Answer answer;
  answer.result = plugin.process(0, request.c_str(), buffer.data(), buffer.size());
  // The result is clipped to the buffer, so the copy below cannot read past its end. For a
  // positive result only the bytes it counts are taken, which keeps the tail of a longer earlier
  // answer in the reused buffer out of the comparison.
  const size_t produced = std::min<uint64_t>(static_cast<uint32_t>(answer.result), buffer.size());
  answer.text.assign(buffer.data(), produced);
  return answer;
}

// Field names of each mode as the schema lists them, "Name" -> is-array.
struct ModeFields {
  std::string name;
  std::vector<std::pair<std::string, bool>> episodeFields;
};

// A schema that cannot be read or has another shape gives an empty list instead of a failure here;
// the count check in Requests reports it.
std::vector<ModeFields> ReadSchema(const LoadedPlugin& plugin) {
  std::vector<char> buffer(kCapacity);
  const int produced = plugin.schema(buffer.data(), buffer.size());
  std::vector<ModeFields> modes;
  rapidjson::Document schema;
  if (produced <= 0 || schema.Parse(buffer.data()).HasParseError() || !schema.IsObject())
    return modes;
  const auto spellEpisode = schema.FindMember("SpellEpisode");
  if (spellEpisode == schema.MemberEnd() || !spellEpisode->value.IsObject()) return modes;
  const auto list = spellEpisode->value.FindMember("Modes");
  if (list == spellEpisode->value.MemberEnd() || !list->value.IsArray()) return modes;
  for (const auto& mode : list->value.GetArray()) {
    if (!mode.IsObject() || !mode.HasMember("Name") || !mode["Name"].IsString()) continue;
    ModeFields fields{mode["Name"].GetString(), {}};
    const auto inputs = mode.FindMember("InputEpisodeFields");
    // A mode without this list is still kept, with no fields, so its generated episodes hold just
    // an Id.
    if (inputs != mode.MemberEnd() && inputs->value.IsArray()) {
      for (const auto& field : inputs->value.GetArray()) {
        if (!field.IsObject() || !field.HasMember("Name") || !field["Name"].IsString()) continue;
        const bool isArray = field.HasMember("Type") && field["Type"].IsString() &&
                             std::string(field["Type"].GetString()) == "stringarray";
        fields.episodeFields.emplace_back(field["Name"].GetString(), isArray);
      }
    }
    modes.push_back(std::move(fields));
  }
  return modes;
}

// Values that reach invalid and blank paths of the input checks.
const std::vector<std::string>& JunkValues() {
  // The doubled backslash puts the JSON escape itself into the request, because values are pasted
  // between quotes without escaping.
  static const std::vector<std::string> pool = {"",    "0", "-3",      "9999999999", "20221301",
                                                "abc", "*", "\\u00e9", " 1",         "I21"};
  return pool;
}

// Values drawn from the sample tables: the valid values of each item (its
// validation list) and every code the lists and triggers name.
struct ValuePool {
  std::map<std::string, std::vector<std::string>, std::less<>> byItem;
  std::vector<std::string> codes;

  const std::string& Pick(const std::string& item, std::mt19937& random) const {
    const auto own = byItem.find(item);
    const unsigned roll = random() % 20;
    // The roll runs from 0 to 19. An item with its own list gets a value from it 18 times in 20
    // and junk otherwise, as 18 and 19 also fail the next test. An item without one gets a code 17
    // times in 20 and junk 3 times. A list in the map holds at least one value, so the modulo
    // never divides by zero.
    if (own != byItem.end() && roll < 18) return own->second[random() % own->second.size()];
    if (!codes.empty() && roll < 17) return codes[random() % codes.size()];
    return JunkValues()[random() % JunkValues().size()];
  }
};

// The fields of one CSV line (the sample tables quote nothing).
std::vector<std::string> CsvFields(const std::string& line) {
  // Starting with one empty field keeps blanks in place: "A,,B" gives "A", "" and "B", and an
  // empty line gives one empty field.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

void ReadColumn(const std::filesystem::path& file, size_t keyColumn, size_t valueColumn,
                const std::function<void(const std::string&, const std::string&)>& add) {
  std::ifstream stream(file);
  std::string line;
  while (std::getline(stream, line)) {
    const std::vector<std::string> fields = CsvFields(line);
    // Lines too short for either column are skipped. A file that cannot be opened yields no lines,
    // so its part of the pool stays empty.
    if (fields.size() > std::max(keyColumn, valueColumn))
      add(fields[keyColumn], fields[valueColumn]);
  }
}

ValuePool SampleValues() {
  ValuePool pool;
  const std::filesystem::path dir = std::filesystem::path(HRG_SOURCE_DIR) / "data" / "sample";
  ReadColumn(
      dir / "ValidationLists.csv", 0, 1,
      [&](const std::string& list, const std::string& code) { pool.byItem[list].push_back(code); });
  // The key is dropped and duplicates stay, so a code named on many rows is drawn more often.
  const auto addCode = [&](const std::string&, const std::string& code) {
    pool.codes.push_back(code);
  };
  ReadColumn(dir / "Lists.csv", 0, 1, addCode);
  ReadColumn(dir / "TriggerAndRulesToHrg.csv", 0, 2, addCode);
  return pool;
}

// One request of `mode` whose episode items are drawn from the value pool.
std::string GeneratedRequest(const ModeFields& mode, const ValuePool& values, std::mt19937& random,
                             int episodes) {
  std::string request = "{\"Group\":\"" + mode.name + "\",\"Spell\":{\"Id\":\"S" +
                        std::to_string(random() % 1000) + "\",\"Episodes\":[";
  for (int e = 0; e < episodes; ++e) {
    if (e > 0) request += ",";
    request += "{\"Id\":\"E" + std::to_string(e) + "\"";
    for (const auto& [name, isArray] : mode.episodeFields) {
      // Id was already written above, and testing it first means that it uses up no random number.
      if (name == "Id" || random() % 10 == 0) continue;  // leave some items out
      request += ",\"" + name + "\":";
      if (!isArray) {
        request += "\"" + values.Pick(name, random) + "\"";
        continue;
      }
      request += "[";
      // Zero to four values; zero writes an empty array, which differs from leaving the item out.
      const int count = static_cast<int>(random() % 5);
      for (int i = 0; i < count; ++i)
        request += (i ? ",\"" : "\"") + values.Pick(name, random) + "\"";
      request += "]";
    }
    request += "}";
  }
  return request + "]},\"ExtraEpisodeItems\":[\"HRG\"]}";
}

std::vector<std::string> Requests(const LoadedPlugin& plugin) {
  const std::vector<ModeFields> modes = ReadSchema(plugin);
  // EXPECT is used because the fatal ASSERT form cannot be used in a function that returns a
  // value.
  EXPECT_EQ(modes.size(), 7u) << "the schema lists every mode";
  const ValuePool values = SampleValues();
  // The fixed seed repeats the same requests on every run with the same schema and tables, so a
  // reported mismatch can be reproduced.
  std::mt19937 random(20221);
  std::vector<std::string> requests;
  for (const ModeFields& mode : modes) {
    for (int variant = 0; variant < 12; ++variant) {
      // Episode counts cycle through 1, 2 and 3. Seven modes with 12 variants give 84 requests,
      // and the two below make 86.
      requests.push_back(GeneratedRequest(mode, values, random, 1 + variant % 3));
    }
  }
  requests.push_back("{\"Group\":\"RENAL\",\"Spell\":{\"Episodes\":[{\"Id\":\"1\"}]}}");
  requests.push_back("not json");
  return requests;
}

TEST(ConcurrencyTest, ManyThreadsGetTheSingleThreadedAnswersOfEveryModeAndTheSchema) {
  const auto plugin = LoadedPlugin::Fresh();
  const std::string dataDir = SampleDataDir();
  ASSERT_FALSE(dataDir.empty()) << "the sample data is packed at build time";
  ASSERT_EQ(plugin->prepare(dataDir.c_str()), 1);

  const std::vector<std::string> requests = Requests(*plugin);
  std::vector<Answer> expected;
  std::vector<char> buffer(kCapacity);
  // These answers come from the same plug-in instance that the threads use later, so any
  // difference is due to running at once.
  for (const std::string& request : requests) expected.push_back(Ask(*plugin, request, buffer));

  std::vector<char> schemaBuffer(kCapacity);
  const int schemaLength = plugin->schema(schemaBuffer.data(), schemaBuffer.size());
  // Drops the last byte that the length counts; max keeps the size from going below zero when the
  // length is not positive.
  const std::string schema(schemaBuffer.data(), std::max(schemaLength, 1) - 1);

  const int iterations = Iterations();
  std::atomic<int> mismatches{0};
  // Holds -1 while nothing differs, -2 for the schema, or the index of a request.
  std::atomic<int> firstMismatch{-1};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads through the join.
    threads.emplace_back([&, t] {
      std::vector<char> own(kCapacity);
      // Thread 3 starts at request 21 and thread 15 at 105 % 86 = 19. With the default count, each
      // thread passes through the whole list many times.
      for (int i = 0; i < iterations; ++i) {
        // Each thread walks the requests from its own offset, so that at any
        // moment the threads are grouping different modes.
        const size_t index = (static_cast<size_t>(t) * 7 + i) % requests.size();
        if (i % 100 == 0) {
          // The schema is written from the same shared modes meanwhile.
          const int length = plugin->schema(own.data(), own.size());
          if (length == schemaLength && schema == std::string(own.data(), schema.size())) continue;
        } else if (Ask(*plugin, requests[index], own) == expected[index]) {
          continue;
        }
        ++mismatches;
        // Declared afresh for each mismatch, because a failed exchange overwrites it with the
        // stored value. Only the first exchange finds -1, so later mismatches are counted but do
        // not replace the first.
        int none = -1;
        constexpr int kSchema = -2;
        firstMismatch.compare_exchange_strong(none,
                                              i % 100 == 0 ? kSchema : static_cast<int>(index));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // The message is built only on failure, when firstMismatch has been set, so a negative value
  // there means the schema.
  EXPECT_EQ(mismatches.load(), 0) << "first differing request: "
                                  << (firstMismatch >= 0 ? requests[firstMismatch] : "the schema");
}

}  // namespace
}  // namespace hrg::testing
