/*
 * Provides a temporary directory holding a full set of enciphered table files, removed again with
 * the object. The constructor makes the directory and then writes each table through the
 * enciphering path; tests can afterwards overwrite a file with raw bytes or delete it.
 */
#include "support/tablefixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "refdata/loaders.h"
#include "refdata/tablefilewriter.h"
#include "support/files.h"

namespace hrg::testing {
namespace {

// Aborts rather than return an empty path, since file names are appended directly to it and would
// then land in the working directory.
std::string MakeTableDirectory() {
  std::string path = MakeTempDirectory("hrg-tables-");
  if (path.empty()) {
    ADD_FAILURE() << "TableFixtureDir: cannot make a temporary directory";
    std::abort();
  }
  return path;
}

}  // namespace

TableFixtureDir::TableFixtureDir(const TableTexts& texts, std::string_view key)
    : path_(MakeTableDirectory()), key_(key) {
  writeTable(kValidationListsFile, texts.validationLists);
  writeTable(kCodeListsFile, texts.codeLists);
  writeTable(kRulesFile, texts.rules);
  writeTable(kTriggersFile, texts.triggers);
  writeTable(kCombinationsFile, texts.combinations);
  writeTable(kCodeTextsFile, texts.codeTexts);
}

TableFixtureDir::~TableFixtureDir() {
  // The error code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TableFixtureDir::writeTable(const std::string& fileName, std::string_view plaintext) {
  writeRaw(fileName, EncipherTable(plaintext, key_));
}

void TableFixtureDir::writeRaw(const std::string& fileName, std::string_view bytes) {
  std::ofstream stream(path_ + fileName, std::ios::out | std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only at that point is still caught
  // by the check that follows.
  stream.close();
  if (stream.fail()) ADD_FAILURE() << "TableFixtureDir: cannot write " << path_ + fileName;
}

void TableFixtureDir::remove(const std::string& fileName) {
  std::error_code ignored;
  std::filesystem::remove(path_ + fileName, ignored);
}

}  // namespace hrg::testing
