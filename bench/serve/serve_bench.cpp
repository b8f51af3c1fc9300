// The load bench of `hrg serve` (make bench-serve, at the end of make bench):
// on the national-scale tables of the benchmarks, requests per second of
// POST /v1/group on single admitted-care cases with wrk at N threads, next to
// CS_Process in this program at the same thread count; and the episodes per
// second of a JSON Lines batch posted whole, next to `hrg group` on the same
// batch. Each figure is the best of a few rounds (other work on a shared
// machine only ever slows a run down); every round's figures are printed too,
// for the spread. Not a test: bounded in time, and it fails nothing.
//
// Environment: HRG_SERVE_BENCH_THREADS (N, default 4), HRG_SERVE_BENCH_SECONDS
// (of each wrk and in-process run, default 5), HRG_SERVE_BENCH_ROUNDS (default
// 3), HRG_SERVE_BENCH_EPISODES (of the batch, default 300000).
#include <hrg/plugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/nationaldata.h"
#include "bench/requests.h"
#include "bench/threadrun.h"
#include "refdata/referencedata.h"
#include "serve/servehost.h"
#include "support/files.h"

namespace hrg::bench {
namespace {

constexpr uint64_t kDataSeed = 20220401;  // the tables of hrg_bench
constexpr size_t kSingleCases = 1000;
constexpr size_t kResponseCapacity = 1 << 20;
constexpr double kSingleBound = 0.3;
constexpr double kBatchBound = 0.7;

size_t Setting(const char* name, size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

// Requests per second of CS_Process on `threads` threads, each going round
// `requests` for `seconds`.
double InProcessRate(const std::vector<std::string>& requests, size_t threads, double seconds) {
  std::atomic<long> done{0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const double taken = SecondsTogether(threads, [&](size_t thread) {
    return [&, thread, buffer = std::vector<char>(kResponseCapacity)]() mutable {
      long count = 0;
      for (size_t i = thread * 97; std::chrono::steady_clock::now() < end; ++i, ++count) {
        const std::string& request = requests[i % requests.size()];
        CS_Process(0, request.c_str(), buffer.data(), buffer.size());
      }
      done += count;
    };
  });
  return static_cast<double>(done) / taken;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// Requests per second that wrk reports for POST /v1/group of the requests in
// `cases` (one per line, taken in turn by each connection), or 0.
double WrkRate(const std::string& script, const std::string& cases, int port, size_t threads,
               size_t seconds) {
  const std::string command = "wrk --latency -t" + std::to_string(threads) + " -c" +
                              std::to_string(threads) + " -d" + std::to_string(seconds) +
                              "s -s " + Quoted(script) + " http://127.0.0.1:" +
                              std::to_string(port) + "/v1/group " + Quoted(cases) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) output += line;
  pclose(pipe);
  std::smatch match;
  if (!std::regex_search(output, match, std::regex("Requests/sec:\\s+([0-9.]+)"))) {
    std::fprintf(stderr, "wrk gave no rate:\n%s\n", output.c_str());
    return 0;
  }
  return std::stod(match[1]);
}

// Episodes per second that `hrg group` reports for the batch, or 0.
double GroupRate(const std::string& refdata, const std::string& batch, size_t threads) {
  const std::string command = Quoted(HRG_CLI_PATH) + " group --refdata " + Quoted(refdata) +
                              " --threads " + std::to_string(threads) + " -o /dev/null " +
                              Quoted(batch) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  double rate = 0;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    double seconds = 0, cases = 0, episodes = 0;
    if (std::sscanf(line, "time: %lf s, %lf cases/s, %lf episodes/s", &seconds, &cases,
                    &episodes) == 3) {
      rate = episodes;
    }
  }
  pclose(pipe);
  return rate;
}

// Episodes per second of the batch posted whole as JSON Lines, from the
// start of the request to the last byte of the answer; 0 when it failed.
double PostedBatchRate(const testing::ServeProcess& serve, const std::string& batch,
                       size_t episodes, size_t lines) {
  auto client = serve.Client();
  const auto start = std::chrono::steady_clock::now();
  const httplib::Result answer = client->Post("/v1/group", batch, "application/x-ndjson");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (answer) {
    std::printf("  batch answered: %.1f MB in %.3f s\n", static_cast<double>(answer->body.size()) / 1e6,
                seconds);
  }
  if (!answer || answer->status != 200 ||
      static_cast<size_t>(std::count(answer->body.begin(), answer->body.end(), '\n')) != lines) {
    std::fprintf(stderr, "the batch was not answered whole\n");
    return 0;
  }
  return static_cast<double>(episodes) / seconds;
}

constexpr const char* kWrkScript = R"(-- Each connection posts the cases of the file named after the URL in turn.
local cases = {}
local next = 1
function init(args)
  for line in io.lines(args[1]) do
    cases[#cases + 1] = wrk.format("POST", nil, {["Content-Type"] = "application/json"}, line)
  end
  next = math.random(#cases)
end
function request()
  next = next % #cases + 1
  return cases[next]
end
)";

struct Figures {
  std::vector<double> rounds;
  double best() const { return *std::max_element(rounds.begin(), rounds.end()); }
  std::string spread() const {
    std::string text;
    for (const double each : rounds) text += (text.empty() ? "" : ", ") + std::to_string(static_cast<long>(each));
    return text;
  }
};

void PrintTarget(const char* name, const Figures& served, const Figures& local, const char* unit,
                 double bound) {
  const double ratio = served.best() / local.best();
  std::printf("%s\n  hrg serve: %.0f %s (rounds: %s)\n  in process: %.0f %s (rounds: %s)\n",
              name, served.best(), unit, served.spread().c_str(), local.best(), unit,
              local.spread().c_str());
  std::string ratios;
  for (size_t i = 0; i < served.rounds.size(); ++i) {
    char each[32];
    std::snprintf(each, sizeof each, "%.2f", served.rounds[i] / local.rounds[i]);
    ratios += (ratios.empty() ? "" : ", ") + std::string(each);
  }
  std::printf("  ratio %.2f (bound >= %.2f) %s; per round: %s\n\n", ratio, bound,
              ratio >= bound ? "ok" : "MISSED", ratios.c_str());
}

int Run() {
  const size_t threads = Setting("HRG_SERVE_BENCH_THREADS", 4);
  const size_t seconds = Setting("HRG_SERVE_BENCH_SECONDS", 5);
  const size_t rounds = std::max<size_t>(1, Setting("HRG_SERVE_BENCH_ROUNDS", 3));
  const size_t batchEpisodes = Setting("HRG_SERVE_BENCH_EPISODES", 300000);

  std::printf("hrg serve load bench: %zu threads, national-scale tables\n", threads);
  std::fflush(stdout);
  const NationalDataSet data(kDataSeed);
  TemporaryDirectory directory;
  const std::string error = data.WriteEnciphered(directory.path(), kDefaultTableKey);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Preparation reports failure while a mode cannot bind; admitted care
  // groups all the same (as in hrg_bench).
  CS_Prepare(directory.path().c_str());

  const RequestSet singles = MakeRequests("APC", data.codes(), kSingleCases, 1, 1, 7);
  const std::string casesFile = directory.path() + "cases.jsonl";
  const std::string scriptFile = directory.path() + "post.lua";
  std::string cases;
  for (const std::string& text : singles.texts) cases += text + "\n";
  testing::WriteFile(casesFile, cases);
  testing::WriteFile(scriptFile, kWrkScript);

  const std::string batchFile = directory.path() + "batch.jsonl";
  std::string batch;
  size_t episodes = 0, lines = 0;
  for (uint64_t seed = 1000; episodes < batchEpisodes; ++seed) {
    const RequestSet set = MakeRequests("APC", data.codes(), 1000, 1, 6, seed);
    for (const std::string& text : set.texts) batch += text + "\n";
    episodes += set.episodes;
    lines += set.texts.size();
  }
  testing::WriteFile(batchFile, batch);
  std::printf("batch: %zu spells, %zu episodes, %.1f MB\n", lines, episodes,
              static_cast<double>(batch.size()) / 1e6);

  testing::ServeProcess serve({"--refdata", directory.path(), "--threads", std::to_string(threads),
                               "--max-body", "4GiB", "--key", std::string(kDefaultTableKey)});
  if (!serve.listening()) {
    std::fprintf(stderr, "hrg serve did not start:\n%s\n", serve.Log().c_str());
    return 1;
  }
  Figures servedSingles, localSingles, servedBatch, localBatch;
  for (size_t round = 0; round < rounds; ++round) {
    localSingles.rounds.push_back(
        InProcessRate(singles.texts, threads, static_cast<double>(seconds)));
    servedSingles.rounds.push_back(WrkRate(scriptFile, casesFile, serve.port(), threads, seconds));
    localBatch.rounds.push_back(GroupRate(directory.path(), batchFile, threads));
    servedBatch.rounds.push_back(PostedBatchRate(serve, batch, episodes, lines));
  }
  std::printf("\n");
  PrintTarget(("POST /v1/group, single admitted-care cases, " + std::to_string(threads) +
               " threads (wrk, as many connections) vs CS_Process")
                  .c_str(),
              servedSingles, localSingles, "requests/s", kSingleBound);
  PrintTarget(("POST /v1/group, a JSON Lines batch of " + std::to_string(episodes) +
               " admitted-care episodes, " + std::to_string(threads) + " threads vs hrg group")
                  .c_str(),
              servedBatch, localBatch, "episodes/s", kBatchBound);
  return 0;
}

}  // namespace
}  // namespace hrg::bench

int main() { return hrg::bench::Run(); }
