// hrg group: groups a batch of cases (JSON Lines or CSV) with the plug-in.
#include <rapidjson/document.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cases.h"
#include "commands.h"
#include "host.h"
#include "parallel.h"
#include "summary.h"

namespace hrg::cli {
namespace {

constexpr const char* kJsonLines = "jsonl";
constexpr const char* kCsv = "csv";
constexpr size_t kCasesPerWorker = 256;
constexpr size_t kMinimumChunk = 256;
// The plug-in's whole answer to a request it cannot read at all.
constexpr std::string_view kRejectedResponse = "{}";
constexpr const char* kRejectedMessage =
    "the plug-in did not accept the request (\"Group\" must be a string naming a mode)";

struct GroupOptions {
  std::string input = "-";
  std::string output = "-";
  std::string inputFormat;
  std::string outputFormat;
  std::string refdata = DefaultRefdataDirectory();
  std::string key;
  std::string mode;
  std::string spellIdColumn = "SpellId";
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
  unsigned threads = 0;
  bool quiet = false;
};

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The format a file name implies: ".csv" is CSV, anything else JSON Lines.
std::string FormatOfName(const std::string& name) {
  return EndsWith(name, ".csv") || EndsWith(name, ".CSV") ? kCsv : kJsonLines;
}

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows cases done, the rate and, for a regular input file, the time left.
class Progress {
 public:
  Progress(bool enabled, const std::string& input) : enabled_(enabled) {
    if (!enabled_ || input == "-") return;
    std::ifstream probe(input, std::ios::binary | std::ios::ate);
    if (probe) inputSize_ = static_cast<double>(probe.tellg());
  }
  void Show(long cases, double seconds, std::istream& input) {
    if (!enabled_) return;
    const double rate = seconds > 0 ? cases / seconds : 0;
    std::fprintf(stderr, "\r%ld cases, %.0f cases/s", cases, rate);
    const std::streampos position = input.tellg();
    if (inputSize_ > 0 && position > 0) {
      const double done = static_cast<double>(position) / inputSize_;
      if (done > 0 && done <= 1) std::fprintf(stderr, ", ETA %.0f s   ", seconds / done - seconds);
    }
    std::fflush(stderr);
  }
  void Finish() {
    if (enabled_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  bool enabled_;
  double inputSize_ = 0;
};

// The mode of the first request in `cases` that names one.
std::string FirstMode(const std::vector<Case>& cases) {
  for (const Case& each : cases) {
    if (each.request.empty()) continue;
    rapidjson::Document document;
    document.Parse(each.request.c_str());
    if (!document.IsObject()) continue;
    const auto group = document.FindMember("Group");
    if (group != document.MemberEnd() && group->value.IsString()) return group->value.GetString();
  }
  return {};
}

void CheckMode(const GroupOptions& options) {
  if (options.mode.empty()) return;
  for (const std::string& name : RegisteredModes()) {
    if (name == options.mode) return;
  }
  std::string known;
  for (const std::string& name : RegisteredModes()) known += (known.empty() ? "" : ", ") + name;
  throw UsageError("unknown mode \"" + options.mode + "\" (modes: " + known + ")");
}

// Prepares the plug-in; a failed mode is fatal when it is the one asked for,
// or when no mode was named (the input may use any).
bool Prepare(const GroupOptions& options) {
  const PrepareOutcome outcome = PrepareHost(options.refdata, ResolveTableKey(options.key));
  if (outcome.ok()) return true;
  bool fatal = !outcome.loaded || !outcome.loadError.empty();
  for (const std::string& mode : outcome.failedModes) {
    fatal = fatal || options.mode.empty() || mode == options.mode;
  }
  const char* level = fatal ? "error" : "warning";
  for (const std::string& reason : DescribePrepareFailure(outcome, options.refdata)) {
    std::fprintf(stderr, "hrg group: %s: %s\n", level, reason.c_str());
  }
  return !fatal;
}

int RunGroup(const GroupOptions& options) {
  if (!Prepare(options)) return 1;
  CheckMode(options);

  std::ifstream inputFile;
  std::istream* input = &std::cin;
  if (options.input != "-") {
    inputFile.open(options.input, std::ios::binary);
    if (!inputFile) throw UsageError("cannot read " + options.input);
    input = &inputFile;
  }
  const std::string inputFormat =
      !options.inputFormat.empty()
          ? options.inputFormat
          : (options.input == "-" ? kJsonLines : FormatOfName(options.input));
  const std::string outputFormat =
      !options.outputFormat.empty()
          ? options.outputFormat
          : (options.output == "-" ? kJsonLines : FormatOfName(options.output));
  CsvInputOptions csvOptions;
  csvOptions.mode = options.mode;
  csvOptions.spellIdColumn = options.spellIdColumn;
  csvOptions.extraSpellItems = options.extraSpellItems;
  csvOptions.extraEpisodeItems = options.extraEpisodeItems;
  std::unique_ptr<CaseSource> source;
  if (inputFormat == kCsv) {
    if (options.mode.empty()) throw UsageError("CSV input needs --mode");
    try {
      source = MakeCsvSource(*input, csvOptions);
    } catch (const std::runtime_error& error) {
      throw UsageError(options.input + ": " + error.what());
    }
  } else {
    source = MakeJsonLinesSource(*input);
  }

  std::ofstream outputFile;
  std::ostream* output = &std::cout;
  if (options.output != "-") {
    outputFile.open(options.output, std::ios::binary | std::ios::trunc);
    if (!outputFile) throw UsageError("cannot write " + options.output);
    output = &outputFile;
  }

  const unsigned workers = options.threads > 0 ? options.threads : HardwareThreads();
  const size_t chunkSize = std::max(kMinimumChunk, workers * kCasesPerWorker);
  std::vector<std::vector<char>> buffers(workers);
  std::vector<BatchSummary> summaries(workers);
  std::unique_ptr<CaseSink> sink;
  Progress progress(!options.quiet && isatty(STDERR_FILENO), options.input);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  std::vector<Case> chunk;
  std::vector<std::string> responses;
  for (;;) {
    chunk.clear();
    Case next;
    while (chunk.size() < chunkSize && source->Next(next)) chunk.push_back(std::move(next));
    if (chunk.empty()) break;
    responses.assign(chunk.size(), std::string());
    ParallelFor(chunk.size(), workers, [&](size_t index, unsigned worker) {
      Case& each = chunk[index];
      CompleteCase(each, options.mode);
      if (each.inputError.empty()) {
        const std::string_view response = ProcessWhole(each.request, buffers[worker]);
        if (response.empty()) {
          each.inputError = "line " + std::to_string(each.line) + ": the response is too large";
        } else if (response == kRejectedResponse) {
          each.inputError = "line " + std::to_string(each.line) + ": " + kRejectedMessage;
        } else {
          responses[index].assign(response);
          summaries[worker].AddResponse(response);
          return;
        }
      }
      summaries[worker].AddUnusable();
    });
    if (!sink) {
      if (outputFormat == kCsv) {
        const std::string mode = options.mode.empty() ? FirstMode(chunk) : options.mode;
        const auto fields = ReadModeFields(FetchSchema());
        const auto found = fields.find(mode);
        sink =
            MakeCsvSink(*output, found == fields.end() ? ModeFields{} : found->second, csvOptions);
      } else {
        sink = MakeJsonLinesSink(*output);
      }
    }
    for (size_t i = 0; i < chunk.size(); ++i) sink->Write(chunk[i], responses[i]);
    done += static_cast<long>(chunk.size());
    progress.Show(done,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  *input);
  }
  output->flush();
  progress.Finish();
  if (!*output) {
    std::fprintf(stderr, "hrg group: error: writing %s failed\n", options.output.c_str());
    return 1;
  }
  if (!options.quiet) {
    BatchSummary total;
    for (const BatchSummary& summary : summaries) total.Merge(summary);
    std::ostringstream text;
    PrintSummary(text, total,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fputs(text.str().c_str(), stderr);
  }
  return 0;
}

}  // namespace

void AddGroupCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<GroupOptions>();
  CLI::App* command = app.add_subcommand(
      "group",
      "Group a batch of cases. Input: JSON Lines (one request per line) or CSV (one row per "
      "episode; consecutive rows with the same spell identifier form a spell; array items as "
      "numbered columns such as Diagnosis_1, Diagnosis_2). Output: the responses as JSON Lines, "
      "or CSV with one row per episode. A summary goes to stderr.");
  command->add_option("input", options->input, "Input file, - for stdin (default)");
  command->add_option("-o,--output", options->output, "Output file, - for stdout (default)");
  command
      ->add_option("--input-format", options->inputFormat,
                   "jsonl or csv (default: by the input file's extension, jsonl for stdin)")
      ->check(CLI::IsMember({kJsonLines, kCsv}));
  command
      ->add_option("--format", options->outputFormat,
                   "Output format, jsonl or csv (default: by the output file's extension, "
                   "jsonl for stdout)")
      ->check(CLI::IsMember({kJsonLines, kCsv}));
  command->add_option("--mode", options->mode,
                      "Mode of the cases (APC, ACC, PCC, NCC, NAC, EM, NRD); needed for CSV "
                      "input, and given to JSON requests that name no \"Group\"");
  command->add_option("--refdata", options->refdata, "Directory of the six table files")
      ->capture_default_str();
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->add_option("--threads", options->threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  command
      ->add_option("--spell-id-column", options->spellIdColumn,
                   "CSV column holding the spell identifier")
      ->capture_default_str();
  command
      ->add_option("--extra-spell-items", options->extraSpellItems,
                   "CSV input: further spell items to ask for (comma-separated)")
      ->delimiter(',');
  command
      ->add_option("--extra-episode-items", options->extraEpisodeItems,
                   "CSV input: further episode items to ask for (comma-separated)")
      ->delimiter(',');
  command->add_flag("-q,--quiet", options->quiet, "No progress and no summary");
  command->callback([options, &exitCode] {
    try {
      exitCode = RunGroup(*options);
    } catch (const UsageError& error) {
      std::fprintf(stderr, "hrg group: error: %s\n", error.what());
      exitCode = 2;
    }
  });
}

}  // namespace hrg::cli
