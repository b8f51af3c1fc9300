#pragma once

#include <string>
#include <vector>

#include "json.h"

namespace CLI {
class App;
}

namespace hrg::cli {

// The engine the tool runs, as its exports name it.
struct EngineVersion {
  std::string name;         // CS_PluginName
  std::string description;  // CS_Description
  std::string version;      // "CS_VersionMjr.CS_VersionMnr"
  int interface = 0;        // GetVersion
};

EngineVersion CurrentEngine();
// "VH_2223 (Varnholt 2022-23) plug-in version 1.0, interface 11".
std::string EngineText(const EngineVersion& engine);

// One table file with the SHA-256 of its bytes in lower-case hexadecimal;
// empty when it could not be read.
struct TableFileDigest {
  std::string file;  // the file's name, "Code.csv.enc"
  std::string sha256;
  std::string problem;  // why there is no digest: "missing", "not a regular file", "unreadable"
};

// What made an output: the engine and the six table files, so that the
// output can be traced to the exact tables.
struct Provenance {
  EngineVersion engine;
  std::string directory;               // as the files were read: ending with a separator
  std::vector<TableFileDigest> files;  // the six, in the order the plug-in reads them
};

// The provenance of the tables in `directory`, read at the paths the
// plug-in's preparation reads (DirectoryPrefix(directory) and each name).
// Only regular files are read: a FIFO or a device is named, not drained.
// May run on another thread while the plug-in prepares from the same files.
Provenance TableProvenance(const std::string& directory);

// The current time in UTC, as "2027-01-03T20:15:00Z".
std::string UtcTimestamp();

// An option of a command as the user gave it.
struct GivenOption {
  std::string name;  // "--mode", or the name of a positional argument ("input")
  bool given = false;
  bool flag = false;                // takes no value
  bool many = false;                // takes a list of values
  std::vector<std::string> values;  // as given; "<hidden>" for a secret one
};

// Every option of `command` (but --help) after parsing, in the order they
// were added. The values of the options named in `secret` are not kept.
std::vector<GivenOption> GivenOptions(const CLI::App& command,
                                      const std::vector<std::string>& secret);

// The member "Options": each option by name, with the value given (a string,
// a list for an option of many values, true for a flag), null when not given.
template <typename Writer>
void WriteGivenOptions(Writer& writer, const std::vector<GivenOption>& options) {
  writer.Key("Options");
  writer.StartObject();
  for (const GivenOption& option : options) {
    WriteString(writer, option.name);
    if (!option.given) {
      writer.Null();
    } else if (option.flag) {
      writer.Bool(true);
    } else if (option.many) {
      writer.StartArray();
      for (const std::string& value : option.values) WriteString(writer, value);
      writer.EndArray();
    } else {
      WriteString(writer, option.values.empty() ? std::string() : option.values.back());
    }
  }
  writer.EndObject();
}

// For a person: "engine: ..." (as `hrg version` names it), "table files
// (SHA-256):", then one line per file with its digest (or why it has none
// in parentheses), indented by two blanks.
std::vector<std::string> ProvenanceLines(const Provenance& provenance);

// The member "Engine" of the object being written: {Name, Description,
// Version, Interface}.
template <typename Writer>
void WriteEngine(Writer& writer, const EngineVersion& engine) {
  writer.Key("Engine");
  writer.StartObject();
  writer.Key("Name");
  WriteString(writer, engine.name);
  writer.Key("Description");
  WriteString(writer, engine.description);
  writer.Key("Version");
  WriteString(writer, engine.version);
  writer.Key("Interface");
  writer.Int(engine.interface);
  writer.EndObject();
}

// The member "Files": [{File, Sha256}, ...]; a file without a digest has
// "Sha256": null and its "Problem".
template <typename Writer>
void WriteTableFiles(Writer& writer, const std::vector<TableFileDigest>& files) {
  writer.Key("Files");
  writer.StartArray();
  for (const TableFileDigest& file : files) {
    writer.StartObject();
    writer.Key("File");
    WriteString(writer, file.file);
    writer.Key("Sha256");
    if (file.sha256.empty()) {
      writer.Null();
      writer.Key("Problem");
      WriteString(writer, file.problem);
    } else {
      WriteString(writer, file.sha256);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// The members "Engine" and "Tables": {Directory, Files}.
template <typename Writer>
void WriteProvenance(Writer& writer, const Provenance& provenance) {
  WriteEngine(writer, provenance.engine);
  writer.Key("Tables");
  writer.StartObject();
  writer.Key("Directory");
  WriteString(writer, provenance.directory);
  WriteTableFiles(writer, provenance.files);
  writer.EndObject();
}

}  // namespace hrg::cli
