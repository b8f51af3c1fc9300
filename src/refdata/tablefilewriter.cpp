#include "refdata/tablefilewriter.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "refdata/blowfish.h"
#include "refdata/loaders.h"
#include "refdata/tablefile.h"

namespace hrg {
namespace {

constexpr char kLineFeed = '\n';
// Fills the final block after the last LF: not a separator, quote or LF, so
// the reader sees a fragment that never has the field count of a record.
constexpr char kPadding = ' ';
constexpr size_t kCipherBlock = 8;
constexpr std::string_view kEncipheredSuffix = ".enc";

constexpr std::array<const char*, 6> kTableFiles = {kValidationListsFile, kCodeListsFile,
                                                    kRulesFile,           kTriggersFile,
                                                    kCombinationsFile,    kCodeTextsFile};

Blowfish CipherFor(std::string_view key) {
  Blowfish cipher;
  if (!cipher.SetKey(key)) throw std::invalid_argument("the table key is empty");
  return cipher;
}

std::string PlainName(std::string_view encipheredName) {
  encipheredName.remove_suffix(kEncipheredSuffix.size());
  return std::string(encipheredName);
}

// The whole file, or nothing when it did not open or could not be read
// (`file.problem()` says why).
std::optional<std::string> ReadWhole(TableFile& file) {
  constexpr size_t kChunk = 1 << 16;
  if (!file.isOpen()) return std::nullopt;
  std::string bytes;
  for (size_t read = kChunk; read == kChunk;) {
    const size_t used = bytes.size();
    bytes.resize(used + kChunk);
    read = file.Read(bytes.data() + used, kChunk);
    bytes.resize(used + read);
  }
  if (!file.problem().empty()) return std::nullopt;
  return bytes;
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream stream(path, std::ios::out | std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  return !stream.fail();
}

// Reads the six files named by `inName` from `inDirectory`, converts each and
// writes it under `outName` into `outDirectory`. Nothing is written unless
// every input could be read. Returns an error text, empty on success.
template <typename InName, typename OutName, typename Convert>
std::string ConvertDirectory(const std::string& inDirectory, const std::string& outDirectory,
                             InName inName, OutName outName, Convert convert) {
  const std::filesystem::path in(inDirectory);
  const std::filesystem::path out(outDirectory);
  // Every input from one folder, and only regular files (see TableFolder).
  const TableFolder folder((in / "").string());
  std::array<std::string, kTableFiles.size()> contents;
  for (size_t i = 0; i < kTableFiles.size(); ++i) {
    const std::filesystem::path path = in / inName(kTableFiles[i]);
    TableFile file = folder.Open(inName(kTableFiles[i]));
    std::optional<std::string> bytes = ReadWhole(file);
    if (!bytes) return "cannot read " + path.string() + ": " + file.problem();
    try {
      contents[i] = convert(*bytes);
    } catch (const std::invalid_argument& error) {
      return path.string() + ": " + error.what();
    }
  }
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error) return "cannot create " + out.string() + ": " + error.message();
  for (size_t i = 0; i < kTableFiles.size(); ++i) {
    const std::filesystem::path path = out / outName(kTableFiles[i]);
    if (!WriteFile(path, contents[i])) return "cannot write " + path.string();
  }
  return {};
}

}  // namespace

std::string EncipherTable(std::string_view plaintext, std::string_view key) {
  const Blowfish cipher = CipherFor(key);
  std::string data(plaintext);
  if (data.size() % kCipherBlock != 0) {
    // Padding glued to a last line without LF would become part of its last
    // field; end that line first so the padding forms a fragment of its own.
    if (data.back() != kLineFeed) data.push_back(kLineFeed);
    const size_t padded = (data.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
    data.resize(padded, kPadding);
  }
  cipher.EncipherBytes(data.data(), data.size());
  return data;
}

std::string DecipherTable(std::string_view ciphertext, std::string_view key) {
  const Blowfish cipher = CipherFor(key);
  if (ciphertext.size() % kCipherBlock != 0) {
    throw std::invalid_argument("the size is not a whole number of 8-byte blocks");
  }
  std::string data(ciphertext);
  cipher.DecipherBytes(data.data(), data.size());
  const size_t lastLineFeed = data.rfind(kLineFeed);
  if (lastLineFeed != std::string::npos &&
      data.find_first_not_of(kPadding, lastLineFeed + 1) == std::string::npos) {
    data.resize(lastLineFeed + 1);
  }
  return data;
}

std::string PackDirectory(const std::string& csvDirectory, const std::string& outDirectory,
                          std::string_view key) {
  return ConvertDirectory(
      csvDirectory, outDirectory, PlainName, [](const char* name) { return std::string(name); },
      [key](const std::string& bytes) { return EncipherTable(bytes, key); });
}

std::string UnpackDirectory(const std::string& encDirectory, const std::string& outDirectory,
                            std::string_view key) {
  return ConvertDirectory(
      encDirectory, outDirectory, [](const char* name) { return std::string(name); }, PlainName,
      [key](const std::string& bytes) { return DecipherTable(bytes, key); });
}

}  // namespace hrg
