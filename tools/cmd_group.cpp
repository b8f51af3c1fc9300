// hrg group: groups a batch of cases (JSON Lines or CSV) with the plug-in.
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
#include "json.h"
#include "lineblocks.h"
#include "parallel.h"
#include "summary.h"

namespace hrg::cli {
namespace {

constexpr const char* kJsonLines = "jsonl";
constexpr const char* kCsv = "csv";
// Cases are read, grouped and written in chunks: one worker handles a whole
// chunk, and the writer takes chunks in input order. Small chunks keep every
// worker busy; several chunks per worker in flight let a slow one be passed
// without the others waiting. A chunk of CSV input holds kCasesPerChunk
// spells, one of JSON Lines a block of LineBlockReader's default size (some
// fifty requests of admitted-care spells, a millisecond's work). With eight
// per worker the others go on for about eight milliseconds while one is
// held up (a worker the machine runs another program in place of, when
// every core is in use): 3% more admitted-care episodes per second on
// fifteen threads than with four, for about 130 KB (a block and its output)
// per chunk.
constexpr size_t kCasesPerChunk = 64;
constexpr size_t kChunksPerWorker = 8;
// A terminal is not redrawn more often than this.
constexpr double kProgressInterval = 0.1;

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
  bool enabled() const { return enabled_; }
  // `position` is how far the input had been read when the cases were.
  void Show(long cases, double seconds, std::streampos position) {
    if (!enabled_ || seconds - shownAt_ < kProgressInterval) return;
    shownAt_ = seconds;
    const double rate = seconds > 0 ? cases / seconds : 0;
    std::fprintf(stderr, "\r%ld cases, %.0f cases/s", cases, rate);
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
  double shownAt_ = -kProgressInterval;
};

// Cases on their way through the pipeline, and their output once grouped.
struct Chunk {
  std::vector<Case> cases;  // CSV input: the spells read
  std::string lines;        // JSON Lines input: whole lines as read
  long firstLine = 0;       // the number of the first line in `lines`
  std::string output;
  long casesDone = 0;            // cases grouped, once the chunk is
  std::streampos position = -1;  // of the input after the chunk, when progress is shown
};

// Reads the input chunk by chunk: CSV spells from their source, JSON Lines
// in blocks of whole lines that the workers split.
class ChunkReader {
 public:
  ChunkReader(CaseSource* csv, std::istream& input, bool withPosition)
      : csv_(csv), input_(input), lines_(input), withPosition_(withPosition) {}

  // Fills `chunk` with the next cases; false when the input has none left.
  bool Read(Chunk& chunk) {
    chunk.output.clear();
    if (csv_ == nullptr) {
      if (!lines_.Next(chunk.lines, chunk.firstLine)) return false;
      if (withPosition_) chunk.position = static_cast<std::streamoff>(lines_.consumed());
      return true;
    }
    chunk.cases.clear();
    Case next;
    while (chunk.cases.size() < kCasesPerChunk && csv_->Next(next)) {
      chunk.cases.push_back(std::move(next));
    }
    if (withPosition_) chunk.position = input_.tellg();
    return !chunk.cases.empty();
  }

 private:
  CaseSource* csv_;
  std::istream& input_;
  LineBlockReader lines_;
  bool withPosition_;
};

// How every case is made and written: CSV spells are completed by their
// source, JSON Lines lines by CompleteCase with the mode.
struct Grouping {
  const CaseSource* csv;  // null for JSON Lines input
  const std::string& mode;
  const CaseSink& sink;
};

// Groups one completed case and appends its output record; the summary
// counts it.
void GroupCase(Case& each, const CaseSink& sink, std::vector<char>& buffer, BatchSummary& summary,
               std::string& output) {
  std::string_view response;
  if (each.inputError.empty()) {
    response = ProcessWhole(each.request.c_str(), buffer);
    if (response.empty()) {
      each.inputError = LineError(each.line, kResponseTooLargeMessage);
    } else if (response == kRejectedResponse) {
      each.inputError = LineError(each.line, kRejectedMessage);
    }
  }
  if (each.inputError.empty()) {
    summary.AddResponse(response);
  } else {
    summary.AddUnusable();
  }
  sink.Append(output, each, response);
}

// The case of line `line` of JSON Lines input, made by CompleteCase.
Case CompletedLine(std::string_view text, long line, const std::string& mode) {
  Case each;
  each.line = line;
  each.rawLine.assign(text);
  CompleteCase(each, mode);
  return each;
}

// Groups one line of JSON Lines input (`text` ends at a zero byte). A line
// that names "Group" goes to the plug-in straight from its block: the
// plug-in answers more than "{}" only to an object whose "Group" is a
// string, which CompleteCase would pass on as it stands, so the answer is
// the one the line gets that way, without copying and reading it first.
// Any other line, and one the plug-in rejects or answers at a length the
// tool does not take, goes through CompleteCase, which finds the reason or
// gives the request the mode. For a sink that writes every case's spell
// "Id", which only CompleteCase reads, every line goes that way.
void GroupLine(std::string_view text, long line, const Grouping& how, std::vector<char>& buffer,
               BatchSummary& summary, std::string& output) {
  std::string_view request = text;
  if (line == 1 && request.starts_with(kByteOrderMark)) {
    request.remove_prefix(kByteOrderMark.size());
  }
  if (!how.sink.usesSpellId() && request.find(kGroupKey) != std::string_view::npos) {
    const std::string_view response = ProcessWhole(request.data(), buffer);
    if (!response.empty() && response != kRejectedResponse) {
      summary.AddResponse(response);
      Case done;
      done.line = line;
      how.sink.Append(output, done, response);
      return;
    }
  }
  Case each = CompletedLine(text, line, how.mode);
  GroupCase(each, how.sink, buffer, summary, output);
}

void GroupChunk(Chunk& chunk, const Grouping& how, std::vector<char>& buffer,
                BatchSummary& summary) {
  chunk.casesDone = 0;
  if (how.csv != nullptr) {
    for (Case& each : chunk.cases) {
      how.csv->Complete(each);
      GroupCase(each, how.sink, buffer, summary, chunk.output);
    }
    chunk.casesDone = static_cast<long>(chunk.cases.size());
    return;
  }
  VisitLines(chunk.lines, chunk.firstLine, [&](std::string_view text, long line) {
    GroupLine(text, line, how, buffer, summary, chunk.output);
    ++chunk.casesDone;
  });
}

// The cases of a chunk of JSON Lines, completed, for a look before the
// chunk is grouped: its block is split from a copy, since visiting it
// changes it.
std::vector<Case> CompletedLines(const Chunk& chunk, const std::string& mode) {
  std::vector<Case> cases;
  std::string lines = chunk.lines;
  VisitLines(lines, chunk.firstLine, [&](std::string_view text, long line) {
    cases.push_back(CompletedLine(text, line, mode));
  });
  return cases;
}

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

// The sink for the output format. CSV columns are those of the mode asked
// for, else (JSON Lines input: CSV input always has its mode) of the first
// request in `first` that names one.
std::unique_ptr<CaseSink> MakeSink(const Chunk& first, const std::string& outputFormat,
                                   const std::string& mode, const CsvInputOptions& csvOptions) {
  if (outputFormat != kCsv) return MakeJsonLinesSink();
  std::string columnsMode = mode;
  if (columnsMode.empty()) columnsMode = FirstMode(CompletedLines(first, mode));
  const auto fields = ReadModeFields(FetchSchema());
  const auto found = fields.find(columnsMode);
  return MakeCsvSink(found == fields.end() ? ModeFields{} : found->second, csvOptions);
}

// Reads, groups and writes every case, starting with the chunk already read:
// reading, grouping (with the summary's counting and the output formatting,
// on `workers` threads) and writing in input order overlap.
template <typename Elapsed>
void GroupChunks(Chunk first, unsigned workers, ChunkReader& reader, const Grouping& how,
                 Progress& progress, std::vector<BatchSummary>& summaries, std::ostream& output,
                 const Elapsed& elapsed) {
  std::vector<Chunk> chunks(static_cast<size_t>(workers) * kChunksPerWorker + 1);
  std::vector<std::vector<char>> buffers(workers);
  bool haveFirst = true;
  long done = 0;
  output << how.sink.Header();
  PipelineStages stages;
  stages.read = [&](size_t slot) {
    if (!haveFirst) return reader.Read(chunks[slot]);
    haveFirst = false;
    chunks[slot] = std::move(first);
    return true;
  };
  stages.work = [&](size_t slot, unsigned worker) {
    GroupChunk(chunks[slot], how, buffers[worker], summaries[worker]);
  };
  stages.write = [&](size_t slot) {
    const Chunk& chunk = chunks[slot];
    output.write(chunk.output.data(), static_cast<std::streamsize>(chunk.output.size()));
    done += chunk.casesDone;
    progress.Show(done, elapsed(), chunk.position);
  };
  RunOrderedPipeline(workers, chunks.size(), stages);
}

// Adds every worker's summary into the first. Each worker has seen most of
// the batch's distinct HRGs, so that one merge costs about as much as
// another: pairs are merged at once on `threads` threads, in rounds, and the
// time grows with the logarithm of the number of workers, not with it.
void MergeSummaries(std::vector<BatchSummary>& summaries, unsigned threads) {
  for (size_t step = 1; step < summaries.size(); step *= 2) {
    const size_t pairs = (summaries.size() + 2 * step - 1) / (2 * step);
    ParallelFor(pairs, threads, [&](size_t pair, unsigned) {
      const size_t into = pair * 2 * step;
      if (into + step < summaries.size()) summaries[into].Merge(summaries[into + step]);
    });
  }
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
  std::unique_ptr<CaseSource> csvSource;
  if (inputFormat == kCsv) {
    if (options.mode.empty()) throw UsageError("CSV input needs --mode");
    try {
      csvSource = MakeCsvSource(*input, csvOptions);
    } catch (const std::runtime_error& error) {
      throw UsageError(options.input + ": " + error.what());
    }
  }

  std::ofstream outputFile;
  std::ostream* output = &std::cout;
  if (options.output != "-") {
    outputFile.open(options.output, std::ios::binary | std::ios::trunc);
    if (!outputFile) throw UsageError("cannot write " + options.output);
    output = &outputFile;
  }

  const unsigned workers = options.threads > 0 ? options.threads : HardwareThreads();
  Progress progress(!options.quiet && isatty(STDERR_FILENO), options.input);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<BatchSummary> summaries(workers);
  ChunkReader reader(csvSource.get(), *input, progress.enabled());
  Chunk first;
  if (reader.Read(first)) {
    const std::unique_ptr<CaseSink> sink = MakeSink(first, outputFormat, options.mode, csvOptions);
    const Grouping how{csvSource.get(), options.mode, *sink};
    GroupChunks(std::move(first), workers, reader, how, progress, summaries, *output, elapsed);
  }
  output->flush();
  progress.Finish();
  if (!*output) {
    std::fprintf(stderr, "hrg group: error: writing %s failed\n", options.output.c_str());
    return 1;
  }
  if (!options.quiet) {
    MergeSummaries(summaries, workers);
    std::ostringstream text;
    PrintSummary(text, summaries.front(), elapsed());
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
  command->add_option("--refdata", options->refdata, kRefdataOptionHelp);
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
