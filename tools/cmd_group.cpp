// hrg group: groups a batch of cases (JSON Lines or CSV) with the plug-in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cases.h"
#include "commands.h"
#include "csvsink.h"
#include "csvsource.h"
#include "host.h"
#include "hrgtexts.h"
#include "json.h"
#include "jsonnumbers.h"
#include "lineblocks.h"
#include "names.h"
#include "parallel.h"
#include "plugin/imodeprocessor.h"
#include "provenance.h"
#include "records/fieldcatalogue.h"
#include "summary.h"

namespace hrg::cli {
namespace {

constexpr const char* kJsonLines = "jsonl";
constexpr const char* kCsv = "csv";
constexpr const char* kTabSeparatedSuffix = ".tsv";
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
  std::string delimiter;
  std::string spellIdColumn = "SpellId";
  bool spellIdColumnGiven = false;
  bool sorted = false;  // the default; the flags say so where a script wants to
  bool unsorted = false;
  bool trim = false;
  bool noTrim = false;
  std::vector<std::string> keepColumns;
  bool keepAll = false;
  bool strict = false;
  bool coerceNumbers = false;
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
  std::vector<std::string> csvOnlyGiven;  // options of CSV input that were given
  unsigned threads = 0;
  bool quiet = false;
  std::string provenance;          // the file of the --provenance record, empty for none
  std::vector<GivenOption> given;  // every option as given, for that record
};

// Whether a file name ends with `suffix` (lower case), in any letter case.
bool EndsWith(const std::string& name, std::string_view suffix) {
  return LowerCase(name).ends_with(suffix);
}

// The format a file name implies: ".csv" and ".tsv" are CSV, anything else
// JSON Lines.
std::string FormatOfName(const std::string& name) {
  return EndsWith(name, ".csv") || EndsWith(name, ".tsv") ? kCsv : kJsonLines;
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

// The modes whose Init failed, each with why, when the batch goes on
// without them.
using FailedModes = std::map<std::string, std::string>;

// How every case is made and written: CSV spells are completed by their
// source, JSON Lines lines by CompleteCase with the mode.
struct Grouping {
  const CaseSource* csv;  // null for JSON Lines input
  const std::string& mode;
  const CaseSink& sink;
  const std::vector<std::string>& modes;  // the plug-in's
  const FailedModes& failedModes;
  bool coerceNumbers;
  // How the plug-in's answer to a request it could not group begins.
  std::string pluginErrorStart;
};

// The input error of a request for a mode that could not be initialised,
// which the plug-in answers with an error of its own; empty for any other.
std::string FailedModeError(long line, std::string_view request, std::string_view response,
                            const Grouping& how) {
  if (how.failedModes.empty() || !response.starts_with(how.pluginErrorStart)) return {};
  const auto failed = how.failedModes.find(GroupOf(request));
  if (failed == how.failedModes.end()) return {};
  return LineError(line, "mode " + failed->first + " cannot be initialised: " + failed->second);
}

// Marks a case whose request names a mode the plug-in does not have, and
// counts that name. The answer to such a request starts with a plug-in
// error, as does the rarer one of a mode that could not group; only then
// is the request read again for its "Group".
void NoteUnknownMode(Case& done, std::string_view request, std::string_view response,
                     const Grouping& how, BatchSummary& summary) {
  if (!response.starts_with(how.pluginErrorStart)) return;
  const std::string group = GroupOf(request);
  if (std::find(how.modes.begin(), how.modes.end(), group) != how.modes.end()) return;
  done.unknownMode = true;
  summary.unknownModes.Add(group);
}

// Groups one completed case and appends its output record; the summary
// counts it. Notes on its input go to the output's spell errors (or, for a
// case that cannot be grouped, after its input error).
void GroupCase(Case& each, const Grouping& how, std::vector<char>& buffer, BatchSummary& summary,
               std::string& output) {
  std::string_view response;
  if (each.inputError.empty()) {
    response = ProcessWhole(each.request.c_str(), buffer);
    if (response.empty()) {
      each.inputError = LineError(each.line, kResponseTooLargeMessage);
    } else if (response == kRejectedResponse) {
      each.inputError = LineError(each.line, kRejectedMessage);
    } else {
      each.inputError = FailedModeError(each.line, each.request, response, how);
    }
  }
  summary.trimmedCells += each.trimmedCells;
  if (!each.inputError.empty()) {
    summary.AddUnusable();
    for (const std::string& note : each.inputNotes) each.inputError += "; " + note;
    how.sink.Append(output, each, response);
    return;
  }
  summary.AddResponse(response);
  NoteUnknownMode(each, each.request, response, how, summary);
  if (each.inputNotes.empty()) {
    how.sink.Append(output, each, response);
  } else {
    how.sink.Append(output, each, WithInputErrors(response, each.inputNotes));
  }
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
// that may hold JSON numbers is read for them first (see jsonnumbers.h) and,
// with --coerce-numbers, replaced by the request with their texts. A line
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
  std::string coerced;
  if (MayHoldJsonNumbers(request) &&
      FindJsonNumbers(request, summary.jsonNumbers, how.coerceNumbers ? &coerced : nullptr) &&
      how.coerceNumbers) {
    request = coerced;
  }
  if (!how.sink.usesSpellId() && request.find(kGroupKey) != std::string_view::npos) {
    const std::string_view response = ProcessWhole(request.data(), buffer);
    if (!response.empty() && response != kRejectedResponse) {
      Case done;
      done.line = line;
      done.inputError = FailedModeError(line, request, response, how);
      if (done.inputError.empty()) {
        summary.AddResponse(response);
        NoteUnknownMode(done, request, response, how, summary);
      } else {
        summary.AddUnusable();
      }
      how.sink.Append(output, done, response);
      return;
    }
  }
  Case each = CompletedLine(request, line, how.mode);
  GroupCase(each, how, buffer, summary, output);
}

void GroupChunk(Chunk& chunk, const Grouping& how, std::vector<char>& buffer,
                BatchSummary& summary) {
  chunk.casesDone = 0;
  if (how.csv != nullptr) {
    for (Case& each : chunk.cases) {
      how.csv->Complete(each);
      GroupCase(each, how, buffer, summary, chunk.output);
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

// The mode of the first request in `cases` that names one the plug-in can
// group with.
std::string FirstMode(const std::vector<Case>& cases, const FailedModes& failedModes) {
  for (const Case& each : cases) {
    if (each.request.empty()) continue;
    const std::string group = GroupOf(each.request);
    if (!group.empty() && !failedModes.contains(group)) return group;
  }
  return {};
}

// The registered name of the mode asked for (any letter case, RENAL for
// NRD); empty when none was asked for.
std::string CanonicalMode(const std::string& mode) {
  if (mode.empty()) return {};
  const std::vector<std::string> modes = RegisteredModes();
  const std::string name = CanonicalModeName(mode, modes);
  if (!name.empty()) return name;
  throw UsageError("unknown mode \"" + mode + "\" (modes: " + Joined(modes) + ")");
}

// Prepares the plug-in and warns of what the modes that may be used do
// without. Tables that cannot be read stop the batch, and so does a mode
// that cannot be initialised when it is the one asked for (CSV input always
// asks for one) or when no mode can be. Any other failed mode goes into
// `failed`: the batch goes on, and a request for it gets an input error.
bool Prepare(const GroupOptions& options, FailedModes& failed) {
  const PrepareOutcome outcome = PrepareHost(options.refdata, ResolveTableKey(options.key));
  bool fatal = !outcome.loaded || !outcome.loadError.empty();
  const std::string wanted = fatal ? options.mode : CanonicalMode(options.mode);
  for (size_t i = 0; i < outcome.failedModes.size(); ++i) {
    fatal = fatal || outcome.failedModes[i] == wanted;
    failed.emplace(outcome.failedModes[i], outcome.modeFailures[i]);
  }
  fatal = fatal || failed.size() == RegisteredModes().size();
  const char* level = fatal ? "error" : "warning";
  for (const std::string& reason : DescribePrepareFailure(outcome, options.refdata)) {
    std::fprintf(stderr, "hrg group: %s: %s\n", level, reason.c_str());
  }
  if (fatal) return false;
  std::vector<std::string> used;
  for (const std::string& mode : wanted.empty() ? RegisteredModes() : std::vector{wanted}) {
    if (!failed.contains(mode)) used.push_back(mode);
  }
  if (!failed.empty()) {
    std::vector<std::string> names;
    for (const auto& entry : failed) names.push_back(entry.first);
    std::fprintf(stderr,
                 "hrg group: warning: a request for %s is not grouped: it gets an %s error "
                 "saying why\n",
                 Joined(names, " or ").c_str(), kInputField);
  }
  for (const std::string& warning : DescribeModeWarnings(used)) {
    std::fprintf(stderr, "hrg group: warning: %s\n", warning.c_str());
  }
  return true;
}

// The fields of `mode` as the schema gives them; none for an empty mode.
ModeFields FieldsOfMode(const std::string& mode) {
  const auto fields = ReadModeFields(FetchSchema());
  const auto found = fields.find(mode);
  return found == fields.end() ? ModeFields{} : found->second;
}

// The sink for the output format. CSV columns are those of the mode asked
// for, else (JSON Lines input: CSV input always has its mode) of the first
// request in `first` that names one.
std::unique_ptr<CaseSink> MakeSink(const Chunk& first, const std::string& outputFormat,
                                   const std::string& mode, const CsvOutputOptions& csvOptions,
                                   const FailedModes& failedModes) {
  if (outputFormat != kCsv) return MakeJsonLinesSink();
  std::string columnsMode = mode;
  if (columnsMode.empty()) columnsMode = FirstMode(CompletedLines(first, mode), failedModes);
  return MakeCsvSink(FieldsOfMode(columnsMode), csvOptions);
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

// The separator --delimiter names: one of the CSV separators, a tab also as
// "\t" or "tab"; 0 when not given.
char ParseDelimiter(const std::string& text) {
  if (text.empty()) return 0;
  if (text == "\\t" || text == "tab") return '\t';
  if (text.size() == 1 && std::find(std::begin(kCsvSeparators), std::end(kCsvSeparators),
                                    text[0]) != std::end(kCsvSeparators)) {
    return text[0];
  }
  throw UsageError("--delimiter \"" + text + "\": give one of ',', ';', '|' or tab (\\t)");
}

// Every name must be an item the plug-in knows, or it could never be written.
void CheckItemNames(const char* option, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (FieldTypeOf(name) == FieldType::None) {
      throw UsageError(std::string(option) + ": \"" + name +
                       "\" is no item of the schema (hrg schema --pretty lists them)");
    }
  }
}

void Warn(const std::string& text) {
  std::fprintf(stderr, "hrg group: warning: %s\n", text.c_str());
}

// The CSV source of `input`; its header's warnings go to stderr.
std::unique_ptr<CsvCaseSource> OpenCsv(std::istream& input, const GroupOptions& options,
                                       const std::string& mode) {
  if (mode.empty()) throw UsageError("CSV input needs --mode");
  CsvInputOptions csv;
  csv.header.mode = mode;
  csv.header.fields = FieldsOfMode(mode).episodeInputs;
  csv.header.spellIdColumn = options.spellIdColumn;
  csv.header.spellIdColumnGiven = options.spellIdColumnGiven;
  csv.header.keepColumns = options.keepColumns;
  csv.header.keepAll = options.keepAll;
  csv.header.strict = options.strict;
  csv.header.separator = ParseDelimiter(options.delimiter);
  if (csv.header.separator == 0 && EndsWith(options.input, kTabSeparatedSuffix)) {
    csv.header.separator = '\t';
  }
  csv.trim = !options.noTrim;
  csv.unsorted = options.unsorted;
  csv.extraSpellItems = options.extraSpellItems;
  csv.extraEpisodeItems = options.extraEpisodeItems;
  std::unique_ptr<CsvCaseSource> source;
  try {
    source = MakeCsvSource(input, csv);
  } catch (const std::runtime_error& error) {
    throw UsageError(options.input + ": " + error.what());
  }
  for (const std::string& warning : source->header().warnings) Warn(warning);
  return source;
}

// The spells of a sorted CSV input that came back after other spells.
void WarnContinuedSpells(const ContinuedSpells& continued) {
  if (continued.count == 0) return;
  std::vector<std::string> places;
  for (const RowPlace& place : continued.first) places.push_back(PlaceText(place));
  Warn("spells whose identifier comes back after other spells: " + std::to_string(continued.count) +
       ", the first at " + Joined(places) +
       "; each return was grouped as a spell of its own, with an " + kInputField +
       " error; --unsorted collects each spell's rows wherever they stand");
}

// What a run settled on besides its options, for the --provenance record.
struct RunFacts {
  std::string inputFormat, outputFormat, mode, startedAt;
  unsigned threads = 0;
  double seconds = 0;
};

// The --provenance record: the engine and tables that made the output, the
// options as given and as the run took them, and what the summary counts.
std::string ProvenanceRecord(const GroupOptions& options, const RunFacts& run,
                             const Provenance& tables, const BatchSummary& summary) {
  rapidjson::StringBuffer text;
  PrettyJsonWriter writer(text);
  writer.StartObject();
  writer.Key("Command");
  writer.String("group");
  WriteProvenance(writer, tables);
  WriteGivenOptions(writer, options.given);
  writer.Key("Run");
  writer.StartObject();
  for (const auto& [name, value] : {std::pair<const char*, std::string>{"Input", options.input},
                                    {"Output", options.output},
                                    {"InputFormat", run.inputFormat},
                                    {"OutputFormat", run.outputFormat},
                                    {"Mode", run.mode},
                                    {"KeySource", TableKeySource(options.key)},
                                    {"StartedAt", run.startedAt}}) {
    writer.Key(name);
    WriteString(writer, value);
  }
  writer.Key("Threads");
  writer.Uint(run.threads);
  writer.Key("Seconds");
  writer.Double(run.seconds);
  writer.EndObject();
  WriteSummaryCounts(writer, summary);
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize()) + "\n";
}

int RunGroup(const GroupOptions& options) {
  ParseDelimiter(options.delimiter);
  CheckItemNames("--extra-spell-items", options.extraSpellItems);
  CheckItemNames("--extra-episode-items", options.extraEpisodeItems);
  if (!options.provenance.empty() && options.provenance == options.output) {
    throw UsageError("--provenance names the output file " + options.output);
  }
  RunFacts run;
  run.startedAt = UtcTimestamp();
  // The table files are digested while the plug-in prepares from them.
  std::future<Provenance> digesting =
      std::async(std::launch::async, TableProvenance, options.refdata);
  FailedModes failedModes;
  if (!Prepare(options, failedModes)) return 1;
  const std::string mode = CanonicalMode(options.mode);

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
  std::unique_ptr<CsvCaseSource> csvSource;
  CsvOutputOptions csvOutput;
  csvOutput.extraSpellItems = options.extraSpellItems;
  csvOutput.extraEpisodeItems = options.extraEpisodeItems;
  if (outputFormat == kCsv) {
    csvOutput.hrgTexts = ReadHrgTexts(DirectoryPrefix(options.refdata) + kCodeTextsFile,
                                      ResolveTableKey(options.key));
  }
  if (EndsWith(options.output, kTabSeparatedSuffix)) csvOutput.separator = '\t';
  if (inputFormat == kCsv) {
    csvSource = OpenCsv(*input, options, mode);
    csvOutput.keptColumns = csvSource->header().kept;
    csvOutput.keptNames = csvSource->header().keptNames;
  } else if (!options.csvOnlyGiven.empty()) {
    Warn(Joined(options.csvOnlyGiven) +
         ": for CSV input only; the JSON Lines input is read as it is");
  }
  if (outputFormat != kCsv && !csvOutput.keptColumns.empty()) {
    Warn(
        "--keep-columns, --keep-all: for CSV output only; JSON Lines output is the plug-in's "
        "responses");
  }

  std::ofstream outputFile;
  std::ostream* output = &std::cout;
  if (options.output != "-") {
    outputFile.open(options.output, std::ios::binary | std::ios::trunc);
    if (!outputFile) throw UsageError("cannot write " + options.output);
    output = &outputFile;
  }
  std::ofstream provenanceFile;
  if (!options.provenance.empty()) {
    provenanceFile.open(options.provenance, std::ios::binary | std::ios::trunc);
    if (!provenanceFile) throw UsageError("cannot write " + options.provenance);
  }

  const unsigned workers = options.threads > 0 ? options.threads : HardwareThreads();
  Progress progress(!options.quiet && isatty(STDERR_FILENO), options.input);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<BatchSummary> summaries(workers);
  const std::vector<std::string> modes = RegisteredModes();
  ChunkReader reader(csvSource.get(), *input, progress.enabled());
  Chunk first;
  if (reader.Read(first)) {
    const std::unique_ptr<CaseSink> sink =
        MakeSink(first, outputFormat, mode, csvOutput, failedModes);
    const Grouping how{
        csvSource.get(),
        mode,
        *sink,
        modes,
        failedModes,
        options.coerceNumbers,
        "{\"Success\":false,\"Errors\":[{\"Field\":\"" + std::string(kPluginErrorField) + "\""};
    GroupChunks(std::move(first), workers, reader, how, progress, summaries, *output, elapsed);
  }
  output->flush();
  progress.Finish();
  if (!*output) {
    std::fprintf(stderr, "hrg group: error: writing %s failed\n", options.output.c_str());
    return 1;
  }
  if (csvSource) WarnContinuedSpells(csvSource->continued());
  const Provenance tables = digesting.get();
  if (!options.quiet || provenanceFile.is_open()) MergeSummaries(summaries, workers);
  if (!options.quiet) {
    std::ostringstream text;
    text << "reference data: " << tables.directory << '\n';
    for (const std::string& line : ProvenanceLines(tables)) text << line << '\n';
    PrintSummary(text, summaries.front(), elapsed(), SummaryContext{modes, options.coerceNumbers});
    std::fputs(text.str().c_str(), stderr);
  }
  if (provenanceFile.is_open()) {
    run.inputFormat = inputFormat;
    run.outputFormat = outputFormat;
    run.mode = mode;
    run.threads = workers;
    run.seconds = elapsed();
    provenanceFile << ProvenanceRecord(options, run, tables, summaries.front());
    provenanceFile.close();
    if (!provenanceFile) {
      std::fprintf(stderr, "hrg group: error: writing %s failed\n", options.provenance.c_str());
      return 1;
    }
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
  command->add_option("-o,--output", options->output,
                      "Output file, - for stdout (default); a .tsv file gets tab-separated CSV");
  command
      ->add_option("--input-format", options->inputFormat,
                   "jsonl or csv (default: by the input file's extension, .csv and .tsv are csv; "
                   "jsonl for stdin)")
      ->check(CLI::IsMember({kJsonLines, kCsv}));
  command
      ->add_option("--format", options->outputFormat,
                   "Output format, jsonl or csv (default: by the output file's extension, "
                   "jsonl for stdout)")
      ->check(CLI::IsMember({kJsonLines, kCsv}));
  command->add_option("--mode", options->mode,
                      "Mode of the cases (APC, ACC, PCC, NCC, NAC, EM, NRD, in any letter case; "
                      "RENAL for NRD); needed for CSV input, and given to JSON requests that "
                      "name no \"Group\"");
  command->add_option("--refdata", options->refdata, kRefdataOptionHelp);
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->add_option("--threads", options->threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  command->add_option("--delimiter", options->delimiter,
                      "CSV input: the separator, ',' ';' '|' or tab (\\t); default: the one "
                      "that splits the header into field names (tab for a .tsv file)");
  command
      ->add_option("--spell-id-column", options->spellIdColumn,
                   "CSV input: the column holding the spell identifier (given, it must exist; "
                   "\"\" for none: every row is a spell of its own)")
      ->capture_default_str();
  CLI::Option* unsorted = command->add_flag(
      "--unsorted", options->unsorted,
      "CSV input: a spell is every row with its identifier, wherever it stands (reads the "
      "whole file before grouping)");
  command
      ->add_flag("--sorted", options->sorted,
                 "CSV input: a spell is consecutive rows with one identifier (default); one that "
                 "comes back after other spells is grouped apart and flagged")
      ->excludes(unsorted);
  CLI::Option* noTrim =
      command->add_flag("--no-trim", options->noTrim, "CSV input: keep blanks around cells");
  command->add_flag("--trim", options->trim, "CSV input: strip blanks around every cell (default)")
      ->excludes(noTrim);
  CLI::Option* keepAll =
      command->add_flag("--keep-all", options->keepAll,
                        "CSV input and output: copy every input column to the output");
  command
      ->add_option("--keep-columns", options->keepColumns,
                   "CSV input and output: input columns to copy to the output (comma-separated)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->excludes(keepAll);
  command->add_flag("--strict", options->strict,
                    "CSV input: a column that is no field of the mode is an error");
  command->add_flag("--coerce-numbers", options->coerceNumbers,
                    "JSON Lines input: give items written as JSON numbers to the plug-in as "
                    "their text (it reads them as blank otherwise)");
  command
      ->add_option("--extra-spell-items", options->extraSpellItems,
                   "CSV input: further spell items to ask for (one comma-separated value)")
      ->delimiter(',')
      ->allow_extra_args(false);
  command
      ->add_option("--extra-episode-items", options->extraEpisodeItems,
                   "CSV input: further episode items to ask for (one comma-separated value)")
      ->delimiter(',')
      ->allow_extra_args(false);
  command->add_flag("-q,--quiet", options->quiet,
                    "No progress and no summary (warnings are still printed)");
  command->add_option("--provenance", options->provenance,
                      "Write to this file, as JSON, the engine version, the SHA-256 of each table "
                      "file, every option and the run's counts");
  command->callback([options, command, &exitCode] {
    for (const char* name : {"--delimiter", "--spell-id-column", "--unsorted", "--sorted",
                             "--no-trim", "--trim", "--keep-all", "--keep-columns", "--strict"}) {
      if (command->count(name) > 0) options->csvOnlyGiven.emplace_back(name);
    }
    options->spellIdColumnGiven = command->count("--spell-id-column") > 0;
    options->given = GivenOptions(*command, {"--key"});
    try {
      exitCode = RunGroup(*options);
    } catch (const UsageError& error) {
      std::fprintf(stderr, "hrg group: error: %s\n", error.what());
      exitCode = 2;
    }
  });
}

}  // namespace hrg::cli
