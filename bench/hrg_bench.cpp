// Benchmarks of the plug-in against the physical floor of each operation,
// on a generated national-scale reference data set. Every target is a ratio
// of two figures of the same run, so that a busy or slow machine moves both.
//
// Environment: HRG_BENCH_EPISODES (episodes per thread of the in-process
// throughput run, default 200000), HRG_BENCH_BATCH_EPISODES
// (episodes of the `hrg group` batch, default 1000000),
// HRG_BENCH_SOAK_REQUESTS (requests of the
// memory soak, default 10000000), HRG_BENCH_MAX_THREADS (default: all cores),
// HRG_BENCH_ONLY_SUITES=1 (run only the Google Benchmark suites),
// HRG_BENCH_WRITE_DATA=DIR (write the tables and the batch to DIR, run
// nothing).

#include <benchmark/benchmark.h>
#include <hrg/plugin.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/allocationcounter.h"
#include "bench/machineprobe.h"
#include "bench/nationaldata.h"
#include "bench/requests.h"
#include "bench/threadrun.h"
#include "plugin/json.h"
#include "plugin/processor.h"
#include "plugin/responsebuffer.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefilereader.h"

namespace hrg::bench {
namespace {

constexpr uint64_t kDataSeed = 20220401;
constexpr size_t kRequestsPerSet = 1000;
constexpr size_t kResponseCapacity = 1 << 20;
constexpr int kThroughputRuns = 3;
// The machine probe: 2^25 words (128 MB), 20 million reads per thread; then
// one chain's latency through buffers of growing size.
constexpr unsigned kProbeBits = 25;
constexpr size_t kProbeReads = 20000000;
constexpr size_t kLatencyMegabytes[] = {1, 2, 4, 8, 12, 16, 24, 32, 128};
constexpr size_t kLatencySteps = 2000000;
// Steps of the arithmetic probe per thread (eight chains each).
constexpr size_t kArithmeticSteps = 30000000;
constexpr int64_t kFlatMemoryToleranceBytes = 1 << 20;
constexpr double kTableMemoryBoundBytes = 300.0 * 1000 * 1000;
constexpr std::string_view kInternalError = "Internal grouping processor error";
constexpr std::string_view kNotInitialised = "not been init";

size_t EnvironmentCount(const char* name, size_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return static_cast<size_t>(std::strtoull(text, nullptr, 10));
}

size_t CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One request set with what the floor needs: the plug-in's own responses,
// parsed once, so that the floor writes a response of the same size.
struct ModeCase {
  std::string label;  // benchmark name part, e.g. "APC_multi"
  std::string mode;
  RequestSet requests;
  std::vector<std::unique_ptr<JsonDocument>> responses;
  bool built = false;          // the mode groups (is not a placeholder)
  size_t groupedEpisodes = 0;  // episodes answered with "Success": true
  double responseBytes = 0;    // mean
  double requestBytes = 0;     // mean
  double episodesPerRequest() const {
    return static_cast<double>(requests.episodes) / requests.texts.size();
  }
};

struct Context {
  std::unique_ptr<NationalDataSet> data;
  std::unique_ptr<TemporaryDirectory> directory;
  double generationSeconds = 0;
  bool prepared = false;
  std::vector<ModeCase> cases;
};

Context& Shared() {
  static Context context;
  return context;
}

size_t CountOccurrences(std::string_view text, std::string_view needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

void PrepareCase(ModeCase& modeCase) {
  std::vector<char> buffer(kResponseCapacity);
  size_t responseTotal = 0, requestTotal = 0;
  modeCase.built = true;
  for (const std::string& text : modeCase.requests.texts) {
    const int written = CS_Process(0, text.c_str(), buffer.data(), buffer.size());
    const std::string_view response(buffer.data(), written > 0 ? written - 1 : 0);
    if (response.find(kInternalError) != std::string_view::npos ||
        response.find(kNotInitialised) != std::string_view::npos) {
      modeCase.built = false;
    }
    // Episode objects start with their "Id" then "Success".
    modeCase.groupedEpisodes += CountOccurrences(response, "\",\"Success\":true");
    auto document = std::make_unique<JsonDocument>();
    document->Parse<kJsonParseFlags>(std::string(response).c_str());
    modeCase.responses.push_back(std::move(document));
    responseTotal += response.size();
    requestTotal += text.size();
  }
  modeCase.responseBytes = static_cast<double>(responseTotal) / modeCase.requests.texts.size();
  modeCase.requestBytes = static_cast<double>(requestTotal) / modeCase.requests.texts.size();
}

void SetUp(Context& context) {
  const auto start = std::chrono::steady_clock::now();
  context.data = std::make_unique<NationalDataSet>(kDataSeed);
  context.generationSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  context.directory = std::make_unique<TemporaryDirectory>();
  const std::string error =
      context.data->WriteEnciphered(context.directory->path(), kDefaultTableKey);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  // Preparation reports failure while a mode is still a placeholder that
  // cannot bind; the modes that did bind group all the same.
  context.prepared = CS_Prepare(context.directory->path().c_str()) == 1;

  struct RequestSet {
    const char* label;
    const char* mode;
    int minEpisodes, maxEpisodes;
  };
  const RequestSet requestSets[] = {{"EM", "EM", 1, 1},          {"ACC", "ACC", 1, 1},
                                    {"NRD", "NRD", 1, 1},        {"NAC", "NAC", 1, 1},
                                    {"PCC", "PCC", 1, 8},        {"NCC", "NCC", 1, 8},
                                    {"APC_single", "APC", 1, 1}, {"APC_multi", "APC", 2, 6}};
  uint64_t seed = 1;
  for (const RequestSet& set : requestSets) {
    ModeCase modeCase;
    modeCase.label = set.label;
    modeCase.mode = set.mode;
    modeCase.requests = MakeRequests(set.mode, context.data->codes(), kRequestsPerSet,
                                     set.minEpisodes, set.maxEpisodes, seed++);
    PrepareCase(modeCase);
    context.cases.push_back(std::move(modeCase));
  }
}

// --- Request benchmarks -----------------------------------------------------

int ProcessOnce(const ModeCase& modeCase, size_t index, std::vector<char>& buffer) {
  return CS_Process(0, modeCase.requests.texts[index].c_str(), buffer.data(), buffer.size());
}

// What no implementation can avoid: parsing the request into a RapidJSON
// document and writing a response of the same size with RapidJSON's writer
// into the same sink.
uint64_t FloorOnce(const ModeCase& modeCase, size_t index, std::vector<char>& buffer) {
  JsonDocument request;
  request.Parse<kJsonParseFlags>(modeCase.requests.texts[index].c_str());
  benchmark::DoNotOptimize(request.HasParseError());
  ResponseBuffer output(buffer.data(), buffer.size());
  JsonWriter<ResponseBuffer> writer(output);
  modeCase.responses[index]->Accept(writer);
  output.Flush();
  return output.position();
}

// Runs `once` on the set's requests in turn, one per iteration.
template <typename Once>
void CycleRequests(benchmark::State& state, const ModeCase& modeCase, Once once) {
  std::vector<char> buffer(kResponseCapacity);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(once(modeCase, next, buffer));
    if (++next == modeCase.requests.texts.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * modeCase.episodesPerRequest()));
}

void ProcessRequests(benchmark::State& state, const ModeCase* modeCase) {
  CycleRequests(state, *modeCase, ProcessOnce);
}

void JsonFloor(benchmark::State& state, const ModeCase* modeCase) {
  CycleRequests(state, *modeCase, FloorOnce);
}

// The ratio itself: each iteration times the floor and CS_Process on the same
// request one right after the other (in alternating order), so that both see
// the same state of a shared machine. Reported as the counter "ratio".
void PairedRatio(benchmark::State& state, const ModeCase* modeCase) {
  using Clock = std::chrono::steady_clock;
  std::vector<char> buffer(kResponseCapacity);
  size_t next = 0;
  bool floorFirst = true;
  double floorSeconds = 0, processSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (floorFirst) {
      benchmark::DoNotOptimize(FloorOnce(*modeCase, next, buffer));
    } else {
      benchmark::DoNotOptimize(ProcessOnce(*modeCase, next, buffer));
    }
    const auto middle = Clock::now();
    if (floorFirst) {
      benchmark::DoNotOptimize(ProcessOnce(*modeCase, next, buffer));
    } else {
      benchmark::DoNotOptimize(FloorOnce(*modeCase, next, buffer));
    }
    const auto end = Clock::now();
    const double first = std::chrono::duration<double>(middle - start).count();
    const double second = std::chrono::duration<double>(end - middle).count();
    floorSeconds += floorFirst ? first : second;
    processSeconds += floorFirst ? second : first;
    state.SetIterationTime(first + second);
    floorFirst = !floorFirst;
    if (++next == modeCase->requests.texts.size()) next = 0;
  }
  state.counters["ratio"] = floorSeconds > 0 ? processSeconds / floorSeconds : 0;
}

// --- Preparation benchmarks -------------------------------------------------

bool PrepareOnce(const std::string& path) { return CS_Prepare(path.c_str()) == 1; }

// Reading and deciphering the six files, cutting them into records, and
// building nothing.
size_t PrepareFloorOnce(const std::string& path) {
  const std::pair<const char*, bool> files[] = {
      {kValidationListsFile, false}, {kCodeListsFile, false},   {kRulesFile, false},
      {kTriggersFile, true},         {kCombinationsFile, true}, {kCodeTextsFile, false}};
  size_t bytes = 0;
  for (const auto& [name, header] : files) {
    TableFileReader reader;
    TableFileOptions options;
    options.skipHeader = header;
    reader.Open(path + name, kDefaultTableKey, options);
    while (reader.ReadRecord() > 0) {
      for (const std::string& field : reader.fields()) bytes += field.size();
    }
  }
  return bytes;
}

void Prepare(benchmark::State& state) {
  const std::string& path = Shared().directory->path();
  for (auto _ : state) benchmark::DoNotOptimize(PrepareOnce(path));
}

void PrepareFloor(benchmark::State& state) {
  const std::string& path = Shared().directory->path();
  for (auto _ : state) benchmark::DoNotOptimize(PrepareFloorOnce(path));
}

// Preparation of a fresh processor and its floor, one right after the other
// as for the requests. Destroying the processor afterwards is not timed: a
// first preparation has no earlier tables to free (the reload figure
// "Prepare/national" includes that).
void PairedPrepare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& path = Shared().directory->path();
  double floorSeconds = 0, prepareSeconds = 0;
  for (auto _ : state) {
    auto processor = std::make_unique<Processor>();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(PrepareFloorOnce(path));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(processor->Prepare(path.c_str()));
    const auto end = Clock::now();
    processor.reset();
    floorSeconds += std::chrono::duration<double>(middle - start).count();
    prepareSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["ratio"] = floorSeconds > 0 ? prepareSeconds / floorSeconds : 0;
}

// --- Reporter ---------------------------------------------------------------

// Prints as the console reporter does and keeps, per benchmark, the fastest
// repetition's time per iteration in seconds (the least disturbed on a
// shared machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.function_name;
      auto found = best_.find(name);
      if (found == best_.end() || seconds < found->second) best_[name] = seconds;
      if (auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) {
        ratios_[name].push_back(ratio->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const double* Seconds(const std::string& name) const {
    auto found = best_.find(name);
    return found == best_.end() ? nullptr : &found->second;
  }
  // The median over the repetitions of a paired benchmark's ratio, or 0.
  double MedianRatio(const std::string& name) const {
    auto found = ratios_.find(name);
    if (found == ratios_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

 private:
  std::map<std::string, double> best_;
  std::map<std::string, std::vector<double>> ratios_;
};

// --- Throughput, memory -----------------------------------------------------

// Episodes per second with `threads` threads grouping about `episodes`
// episodes from `pool` (every thread reads the same requests) between them.
// The threads take the requests in small blocks from one counter, as the
// workers of hrg group take chunks, so that a thread the machine runs slower
// for a while (another program on its core) does less of the work rather than
// holding up the end: the figure is the threads' throughput together.
double Throughput(const std::vector<const std::string*>& pool, const std::vector<double>& weights,
                  size_t threads, size_t episodes) {
  constexpr size_t kBlock = 8;
  double poolEpisodes = 0;
  for (const double weight : weights) poolEpisodes += weight;
  const auto requests = static_cast<size_t>(static_cast<double>(episodes) * pool.size() /
                                            std::max(poolEpisodes, 1.0));
  std::atomic<size_t> taken{0};
  std::vector<double> done(threads, 0.0);
  const double seconds = SecondsTogether(threads, [&](size_t thread) {
    return [&, thread, buffer = std::vector<char>(kResponseCapacity)]() mutable {
      double episodesDone = 0;
      for (size_t first = taken.fetch_add(kBlock); first < requests;
           first = taken.fetch_add(kBlock)) {
        for (size_t i = first; i < std::min(first + kBlock, requests); ++i) {
          const size_t next = i % pool.size();
          benchmark::DoNotOptimize(
              CS_Process(0, pool[next]->c_str(), buffer.data(), buffer.size()));
          episodesDone += weights[next];
        }
      }
      done[thread] = episodesDone;
    };
  });
  double total = 0;
  for (const double each : done) total += each;
  return total / seconds;
}

// A JSON Lines batch of admitted-care spells of 1 to 6 episodes holding at
// least `episodes` episodes in all; returns the number of episodes.
size_t WriteAdmittedBatch(const std::string& path, const CodeUniverse& codes, size_t episodes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  size_t written = 0;
  for (uint64_t seed = 1000; written < episodes; ++seed) {
    const RequestSet set = MakeRequests("APC", codes, kRequestsPerSet, 1, 6, seed);
    for (const std::string& text : set.texts) out << text << '\n';
    written += set.episodes;
  }
  return written;
}

#ifdef HRG_CLI_PATH
// Episodes per second that `hrg group` reports for the batch (its clock starts
// after preparation), or 0 when it did not run.
double GroupBatch(const std::string& refdata, const std::string& batch, size_t threads) {
  const std::string command = std::string("'") + HRG_CLI_PATH + "' group --refdata '" + refdata +
                              "' --threads " + std::to_string(threads) + " -o /dev/null '" + batch +
                              "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char line[512];
  double rate = 0;
  while (std::fgets(line, sizeof(line), pipe)) {
    double seconds = 0, cases = 0;
    if (std::sscanf(line, "time: %lf s, %lf cases/s, %lf episodes/s", &seconds, &cases, &rate) ==
        3) {
      break;
    }
    rate = 0;
  }
  while (std::fgets(line, sizeof(line), pipe)) {
  }
  pclose(pipe);
  return rate;
}
#endif

// The best of kThroughputRuns runs at each thread count, as for the suites:
// other work on a shared machine only ever slows a run down. Each round takes
// every thread count in turn, so that a busy spell of the machine does not
// fall on all the runs of one count (and so on one side of a ratio).
template <typename Measure>
std::vector<std::pair<size_t, double>> BestRates(const std::vector<size_t>& threadCounts,
                                                 Measure&& measure) {
  std::vector<std::pair<size_t, double>> rates;
  for (size_t threads : threadCounts) rates.emplace_back(threads, 0.0);
  for (int run = 0; run < kThroughputRuns; ++run) {
    for (auto& [threads, rate] : rates) rate = std::max(rate, measure(threads));
  }
  return rates;
}

void PrintRates(const std::vector<std::pair<size_t, double>>& rates,
                const char* unit = "episodes/s") {
  for (const auto& [threads, rate] : rates) {
    std::printf("  %2zu threads: %12.0f %s\n", threads, rate, unit);
  }
}

struct Target {
  std::string name;
  std::string value;
  std::string bound;
  std::string verdict;  // "ok", "MISSED" or "not measured"
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

void PrintTargets(const std::vector<Target>& targets) {
  std::printf("\n%-44s %14s %12s  %s\n", "target", "measured", "bound", "verdict");
  std::printf("%s\n", std::string(84, '-').c_str());
  for (const Target& target : targets) {
    std::printf("%-44s %14s %12s  %s\n", target.name.c_str(), target.value.c_str(),
                target.bound.c_str(), target.verdict.c_str());
  }
}

void AddRatioTarget(std::vector<Target>& targets, const RatioReporter& reporter,
                    const ModeCase& modeCase, double bound, const char* suffix) {
  Target target;
  target.name = "CS_Process " + modeCase.label + suffix + " / JSON floor";
  target.bound = Format("<= %.1fx", bound);
  const double ratio = reporter.MedianRatio("Paired/" + modeCase.label);
  if (!modeCase.built || ratio <= 0) {
    target.value = "-";
    target.verdict = modeCase.built ? "not measured" : "not measured (mode not built yet)";
  } else {
    target.value = Format("%.2fx", ratio);
    target.verdict = bound <= 0 ? "" : ratio <= bound ? "ok" : "MISSED";
  }
  targets.push_back(target);
}

// The bounded request targets, per mode.
std::vector<Target> RequestTargets(const RatioReporter& reporter,
                                   const std::vector<ModeCase>& cases) {
  std::vector<Target> targets;
  for (const ModeCase& modeCase : cases) {
    if (modeCase.label == "EM" || modeCase.label == "ACC" || modeCase.label == "NRD" ||
        modeCase.label == "NAC") {
      AddRatioTarget(targets, reporter, modeCase, 2.0, "");
    } else if (modeCase.label == "APC_single") {
      AddRatioTarget(targets, reporter, modeCase, 3.0, "");
    } else if (modeCase.label == "APC_multi") {
      AddRatioTarget(targets, reporter, modeCase, 3.0, " per episode");
    }
  }
  return targets;
}

// Throughput at N threads over N times the one-thread throughput; `bounded`
// false shows the figure for information only.
void AddScalingTargets(std::vector<Target>& targets, const std::string& what,
                       const std::vector<std::pair<size_t, double>>& rates, bool bounded = true) {
  if (rates.empty() || rates.front().second <= 0) return;
  const double oneThread = rates.front().second;
  for (const auto& [threads, rate] : rates) {
    if (threads == 1) continue;
    const double scaling = rate / (threads * oneThread);
    const std::string verdict = !bounded ? "" : scaling >= 0.8 ? "ok" : "MISSED";
    targets.push_back({what + " at " + std::to_string(threads) + " threads / (N x 1)",
                       Format("%.2f", scaling), bounded ? ">= 0.80" : "(info)", verdict});
  }
}

// Writes the enciphered national-scale tables and the admitted-care batch
// into `directory` (created if need be) for runs of the tools by hand, as
// comparisons of two builds take them.
int WriteData(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  const NationalDataSet data(kDataSeed);
  const std::string error = data.WriteEnciphered(directory, kDefaultTableKey);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string batch = directory + "batch.jsonl";
  const size_t episodes = WriteAdmittedBatch(batch, data.codes(),
                                             EnvironmentCount("HRG_BENCH_BATCH_EPISODES", 1000000));
  std::printf("tables in %s, %zu episodes in %s\n", directory.c_str(), episodes, batch.c_str());
  return 0;
}

void Run(int argc, char** argv) {
  if (const char* directory = std::getenv("HRG_BENCH_WRITE_DATA")) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    std::exit(WriteData(path));
  }
  benchmark::Initialize(&argc, argv);
  Context& context = Shared();
  SetUp(context);
  const NationalDataSet& data = *context.data;
  const DataSetSize& size = data.size();
  const size_t cores = CoreCount();

  std::printf(
      "National-scale data set (seed %llu, generated in %.2f s): %zu diagnosis codes, "
      "%zu procedure codes, %zu validation rows, %zu code list rows, %zu rules in %zu "
      "definition rows, %zu trigger rows, %zu combinations, %zu code texts\n",
      static_cast<unsigned long long>(kDataSeed), context.generationSeconds, size.diagnosisCodes,
      size.procedureCodes, size.validationRows, size.codeListRows, size.rules,
      size.ruleDefinitionRows, size.triggerRows, size.combinationRows, size.codeTextRows);
  std::printf("Preparation %s; cores: %zu\n",
              context.prepared ? "succeeded" : "reported failure (a mode could not bind)", cores);
  for (const ModeCase& modeCase : context.cases) {
    std::printf(
        "  %-10s %s: %zu requests, %.2f episodes each, %.0f B request, %.0f B response, "
        "%zu of %zu episodes grouped successfully\n",
        modeCase.label.c_str(), modeCase.built ? "built" : "NOT BUILT (placeholder)",
        modeCase.requests.texts.size(), modeCase.episodesPerRequest(), modeCase.requestBytes,
        modeCase.responseBytes, modeCase.groupedEpisodes, modeCase.requests.episodes);
  }

  for (const ModeCase& modeCase : context.cases) {
    if (!modeCase.built) continue;
    benchmark::RegisterBenchmark(("JsonFloor/" + modeCase.label).c_str(), JsonFloor, &modeCase)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("CS_Process/" + modeCase.label).c_str(), ProcessRequests,
                                 &modeCase)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Paired/" + modeCase.label).c_str(), PairedRatio, &modeCase)
        ->UseManualTime()
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PrepareFloor/national", PrepareFloor)
      ->Iterations(2)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Prepare/national", Prepare)
      ->Iterations(2)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Paired/prepare", PairedPrepare)
      ->UseManualTime()
      ->Iterations(3)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // For profiling one benchmark: the table memory, throughput and soak runs
  // are left out.
  if (EnvironmentCount("HRG_BENCH_ONLY_SUITES", 0) != 0) {
    PrintTargets(RequestTargets(reporter, context.cases));
    benchmark::Shutdown();
    return;
  }

  // Table memory: a fresh processor prepared from the same files, every
  // allocation counted from an empty start.
  int64_t tablePeak = 0, tableRetained = 0;
  {
    AllocationCounter::Start();
    auto processor = std::make_unique<Processor>();
    processor->Prepare(context.directory->path().c_str());
    tableRetained = AllocationCounter::Current();
    tablePeak = AllocationCounter::Peak();
    processor.reset();
    AllocationCounter::Stop();
  }

  // Throughput over threads: the admitted-care mix of 1 to 6 episodes when
  // that mode is built, otherwise every built mode's requests in turn.
  std::vector<const std::string*> pool;
  std::vector<double> weights;
  std::string poolName;
  const ModeCase* admitted = nullptr;
  const ModeCase* single = nullptr;
  for (const ModeCase& modeCase : context.cases) {
    if (modeCase.label == "APC_multi" && modeCase.built) admitted = &modeCase;
    if (modeCase.label == "APC_single" && modeCase.built) single = &modeCase;
  }
  if (admitted && single) {
    for (size_t i = 0; i < kRequestsPerSet; ++i) {
      for (const ModeCase* source : {single, admitted}) {
        pool.push_back(&source->requests.texts[i]);
        weights.push_back(
            static_cast<double>(CountOccurrences(source->requests.texts[i], "\"PROCODET\"")));
      }
    }
    poolName = "APC episodes (spells of 1-6)";
  } else {
    for (size_t i = 0; i < kRequestsPerSet; ++i) {
      for (const ModeCase& modeCase : context.cases) {
        if (!modeCase.built) continue;
        pool.push_back(&modeCase.requests.texts[i]);
        const size_t days = CountOccurrences(modeCase.requests.texts[i], "\"CCDate\"");
        weights.push_back(days ? static_cast<double>(days) : 1.0);
      }
    }
    poolName = "mix of the built modes (APC not built yet)";
  }

  // Episodes per thread, so that a run takes as long at every thread count:
  // a run of a fixed number lasts a few tens of milliseconds on all cores,
  // where a thread the machine wakes late costs a whole share.
  const size_t episodesPerThread = EnvironmentCount("HRG_BENCH_EPISODES", 200000);
  const size_t maxThreads = std::min(cores, EnvironmentCount("HRG_BENCH_MAX_THREADS", cores));
  std::vector<size_t> threadCounts;
  for (size_t n = 1; n < maxThreads; n *= 2) threadCounts.push_back(n);
  threadCounts.push_back(maxThreads);
  std::printf(
      "\nThroughput, parallel CS_Process from threads of this program, %zu episodes per "
      "thread, %s:\n",
      episodesPerThread, poolName.c_str());
  const std::vector<std::pair<size_t, double>> rates = BestRates(threadCounts, [&](size_t threads) {
    return Throughput(pool, weights, threads, episodesPerThread * threads);
  });
  PrintRates(rates);

  // `hrg group` on a batch of admitted-care spells, the same thread counts.
  std::vector<std::pair<size_t, double>> batchRates;
  size_t batchEpisodes = 0;
#ifdef HRG_CLI_PATH
  if (admitted) {
    const std::string batch = context.directory->path() + "batch.jsonl";
    batchEpisodes = WriteAdmittedBatch(batch, data.codes(),
                                       EnvironmentCount("HRG_BENCH_BATCH_EPISODES", 1000000));
    std::printf("\nhrg group on %zu admitted-care episodes (spells of 1-6, JSON Lines):\n",
                batchEpisodes);
    batchRates = BestRates(threadCounts, [&](size_t threads) {
      return GroupBatch(context.directory->path(), batch, threads);
    });
    PrintRates(batchRates);
    std::remove(batch.c_str());
  }
#endif

  // The machine's own memory at the same thread counts, for reading the
  // scaling figures above: a buffer larger than the tables and several times
  // a server's last-level cache, every thread reading it at random.
  const MachineProbe probe(kProbeBits);
  std::printf("\nThis machine's memory, random reads of %zu MB by every thread at once:\n",
              probe.bytes() >> 20);
  const auto independentRates = BestRates(
      threadCounts, [&](size_t threads) { return probe.IndependentReads(threads, kProbeReads); });
  std::printf(" independent reads\n");
  PrintRates(independentRates, "reads/s");
  const auto dependentRates = BestRates(
      threadCounts, [&](size_t threads) { return probe.DependentReads(threads, kProbeReads / 8); });
  std::printf(" dependent chains\n");
  PrintRates(dependentRates, "reads/s");
  // The cores' own arithmetic at the same thread counts: what scaling work
  // that waits for nothing can reach here.
  std::printf("\nThis machine's cores, integer arithmetic on every thread at once:\n");
  const auto arithmeticRates = BestRates(threadCounts, [&](size_t threads) {
    return MachineProbe::Arithmetic(threads, kArithmeticSteps);
  });
  PrintRates(arithmeticRates, "steps/s");
  // How much of the last-level cache one thread really gets: the tables a
  // request set reaches are read from memory once they outgrow it.
  std::printf("\nOne dependent chain through a buffer of each size, one thread (ns per step):\n");
  for (size_t megabytes : kLatencyMegabytes) {
    std::printf("  %4zu MB: %6.1f ns\n", megabytes,
                MachineProbe::ChainLatency(megabytes << 20, kLatencySteps));
  }

  // Memory over many requests: the heap in use after a warm-up pass and after
  // the soak, with every thread joined. The requests of every built mode in
  // turn.
  std::vector<const std::string*> soakPool;
  for (size_t i = 0; i < kRequestsPerSet; ++i) {
    for (const ModeCase& modeCase : context.cases) {
      if (modeCase.built) soakPool.push_back(&modeCase.requests.texts[i]);
    }
  }
  const size_t soakRequests = EnvironmentCount("HRG_BENCH_SOAK_REQUESTS", 10000000);
  std::vector<double> ones(soakPool.size(), 1.0);
  Throughput(soakPool, ones, maxThreads, soakPool.size() * maxThreads);
  const size_t heapBefore = HeapInUse();
  const size_t residentBefore = ResidentBytes();
  const auto soakStart = std::chrono::steady_clock::now();
  Throughput(soakPool, ones, maxThreads, soakRequests);
  const double soakSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - soakStart).count();
  const int64_t heapGrowth = static_cast<int64_t>(HeapInUse()) - static_cast<int64_t>(heapBefore);
  const int64_t residentGrowth =
      static_cast<int64_t>(ResidentBytes()) - static_cast<int64_t>(residentBefore);
  std::printf(
      "Soak: %zu requests of every built mode on %zu threads in %.1f s; heap in use "
      "%+lld B, resident set %+lld B\n",
      soakRequests, maxThreads, soakSeconds, static_cast<long long>(heapGrowth),
      static_cast<long long>(residentGrowth));

  std::vector<Target> targets = RequestTargets(reporter, context.cases);
  {
    Target target{"Preparation / read-and-decipher floor", "-", "<= 2.0x", "not measured"};
    const double ratio = reporter.MedianRatio("Paired/prepare");
    if (ratio > 0) {
      target.value = Format("%.2fx", ratio);
      target.verdict = ratio <= 2.0 ? "ok" : "MISSED";
    }
    targets.push_back(target);
    // A reload also frees the tables it replaces.
    const double* reload = reporter.Seconds("Prepare/national");
    const double* floor = reporter.Seconds("PrepareFloor/national");
    if (reload && floor) {
      targets.push_back(
          {"Reload (CS_Prepare again) / floor", Format("%.2fx", *reload / *floor), "(info)", ""});
    }
  }
  targets.push_back({"Peak memory of preparing the tables", Format("%.1f MB", tablePeak / 1e6),
                     "<= 300 MB", tablePeak <= kTableMemoryBoundBytes ? "ok" : "MISSED"});
  targets.push_back(
      {"Memory held by the prepared tables", Format("%.1f MB", tableRetained / 1e6), "(info)", ""});
  AddScalingTargets(targets, "hrg group", batchRates);
  if (batchRates.empty()) {
    targets.push_back({"hrg group scaling", "-", ">= 0.80",
                       "not measured (needs the hrg tool and the APC mode)"});
  }
  AddScalingTargets(targets, "CS_Process threads", rates);
  AddScalingTargets(targets, "machine reads", independentRates, false);
  AddScalingTargets(targets, "machine chains", dependentRates, false);
  AddScalingTargets(targets, "machine arithmetic", arithmeticRates, false);
  targets.push_back({"Heap growth over the soak", Format("%.0f B", static_cast<double>(heapGrowth)),
                     "<= 1 MiB", heapGrowth <= kFlatMemoryToleranceBytes ? "ok" : "MISSED"});

  for (const ModeCase& modeCase : context.cases) {
    if (modeCase.label == "PCC" || modeCase.label == "NCC") {
      AddRatioTarget(targets, reporter, modeCase, 0, "");
      targets.back().bound = "(no bound)";
    }
  }
  PrintTargets(targets);
  benchmark::Shutdown();
}

}  // namespace
}  // namespace hrg::bench

int main(int argc, char** argv) {
  hrg::bench::Run(argc, argv);
  return 0;
}
