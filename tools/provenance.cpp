/*
 * Gathers what identifies a run: the engine, a SHA-256 digest of each table file, the command's
 * options with secret values masked, and a UTC time. TableProvenance fills the record that
 * ProvenanceLines turns into text. A file without a digest carries a short problem text instead,
 * so one bad file does not stop the others from being listed.
 */
#include "provenance.h"

#include <hrg/plugin.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "host.h"
#include "sha256.h"

namespace hrg::cli {
namespace {

constexpr const char* kHiddenValue = "<hidden>";
constexpr const char* kHelpOption = "--help";
constexpr const char* kMissing = "missing";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kUnreadable = "unreadable";
// Names are padded to the longest of the six, so that the digests line up.
constexpr int kNameWidth = 30;

TableFileDigest DigestOf(const std::string& prefix, const char* name) {
  TableFileDigest digest{name, {}, {}};
  const std::string path = prefix + name;
  std::error_code error;
  // The overload with an error code does not throw; a status that cannot be determined at all
  // counts as not existing and so ends up as missing.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    digest.problem = kMissing;
  } else if (!std::filesystem::is_regular_file(status)) {
    digest.problem = kNotRegular;
  } else {
    digest.sha256 = Sha256FileHex(path);
    if (digest.sha256.empty()) digest.problem = kUnreadable;
  }
  return digest;
}

}  // namespace

EngineVersion CurrentEngine() {
  return {CS_PluginName(), CS_Description(),
          std::to_string(CS_VersionMjr()) + "." + std::to_string(CS_VersionMnr()), GetVersion()};
}

std::string EngineText(const EngineVersion& engine) {
  return engine.name + " (" + engine.description + ") plug-in version " + engine.version +
         ", interface " + std::to_string(engine.interface);
}

Provenance TableProvenance(const std::string& directory) {
  Provenance provenance{CurrentEngine(), DirectoryPrefix(directory), {}};
  for (const char* name : kTableFiles) {
    provenance.files.push_back(DigestOf(provenance.directory, name));
  }
  return provenance;
}

std::vector<GivenOption> GivenOptions(const CLI::App& command,
                                      const std::vector<std::string>& secret) {
  std::vector<GivenOption> options;
  for (const CLI::Option* option : command.get_options()) {
    GivenOption given;
    given.name = option->get_name();
    if (given.name == kHelpOption) continue;
    given.given = option->count() > 0;
    // An option that takes no value at all is a flag.
    given.flag = option->get_items_expected_max() == 0;
    given.many = option->get_items_expected_max() > 1;
    given.values = option->results();
    // The match is exact, so names in `secret` need their leading dashes as get_name() gives them.
    if (std::find(secret.begin(), secret.end(), given.name) != secret.end()) {
      // Only the copy is masked, value by value, so the number of values still shows and the
      // parser keeps the real ones.
      for (std::string& value : given.values) value = kHiddenValue;
    }
    options.push_back(std::move(given));
  }
  return options;
}

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::vector<std::string> ProvenanceLines(const Provenance& provenance) {
  std::vector<std::string> lines{"engine: " + EngineText(provenance.engine)};
  lines.emplace_back("table files (SHA-256):");
  for (const TableFileDigest& file : provenance.files) {
    std::string line = "  " + file.file;
    // A 12-character name makes 14 with its indent and is padded to 32; the size + 1 keeps a space
    // after names too long for the column.
    line.resize(std::max<size_t>(line.size() + 1, kNameWidth + 2), ' ');
    lines.push_back(line + (file.sha256.empty() ? "(" + file.problem + ")" : file.sha256));
  }
  return lines;
}

}  // namespace hrg::cli
