// hrg schema: prints the plug-in's schema document.

#include <cstdio>
#include <memory>

#include "commands.h"
#include "fieldsdoc.h"
#include "host.h"
#include "json.h"

namespace hrg::cli {
namespace {

// Command-line values of one run: the parser writes them through the references AddSchemaCommand
// hands it, and RunSchema reads them. The initialisers are what a run uses for options left out.
struct SchemaOptions {
  std::string refdata = DefaultRefdataDirectory();
  std::string key;
  bool pretty = false;
  bool markdown = false;
};

std::string Pretty(const std::string& compact) {
  rapidjson::Document document;
  document.Parse(compact.c_str());
  // A text that does not parse is returned as it came, so the document is still printed, only not
  // indented.
  if (document.HasParseError()) return compact;
  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  writer.SetIndent(' ', 2);
  document.Accept(writer);
  return std::string(text.GetString(), text.GetSize());
}

// The modes are registered by preparation, so the data are prepared first; a
// mode whose Init fails is still registered and described.
int RunSchema(const SchemaOptions& options) {
  const PrepareOutcome outcome = PrepareHost(options.refdata, ResolveTableKey(options.key));
  // The reasons are printed in either case. Only a failed load ends the run; after other failures
  // they are warnings on stderr and the schema still follows on stdout.
  const bool usable = outcome.loaded && outcome.loadError.empty();
  for (const std::string& reason : DescribePrepareFailure(outcome, options.refdata)) {
    std::fprintf(stderr, "hrg schema: %s: %s\n", usable ? "warning" : "error", reason.c_str());
  }
  if (!usable) return 1;
  const std::string schema = FetchSchema();
  const std::string text = options.markdown ? FieldTablesMarkdown(schema)
                           : options.pretty ? Pretty(schema)
                                            : schema;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // stdout is buffered, so a write error such as a full disk may show only at the flush, whose
  // result therefore decides the exit code.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

void AddSchemaCommand(CLI::App& app, int& exitCode) {
  // The callback runs during parsing, after this function has returned; its copy of the shared
  // pointer keeps the options alive until then. exitCode is held by reference, so the caller's
  // variable must outlive the parsing.
  auto options = std::make_shared<SchemaOptions>();
  CLI::App* command = app.add_subcommand(
      "schema", "Print the schema document: every mode with its input and output fields");
  CLI::Option* pretty = command->add_flag("--pretty", options->pretty, "Indent the document");
  command
      ->add_flag("--markdown", options->markdown,
                 "Print the field tables of docs/fields.md (each mode's fields, kinds and "
                 "attributes) instead of the document")
      ->excludes(pretty);
  command->add_option("--refdata", options->refdata, kRefdataOptionHelp);
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->callback([options, &exitCode] { exitCode = RunSchema(*options); });
}

}  // namespace hrg::cli
