/*
 * Times random memory reads and plain arithmetic, on one thread or on several at once, and turns
 * the elapsed time into a rate or a latency. The constructor links next_ into one random cycle,
 * which the two multi-thread read probes only read, so threads share it without locks; the other
 * two probes are static and use local data. Each multi-thread probe hands SecondsTogether a
 * callable that makes one job per thread, and each result goes to DoNotOptimize so that its loop
 * is not dropped.
 */
#include "bench/machineprobe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <utility>

#include "bench/threadrun.h"

namespace hrg::bench {
namespace {

constexpr size_t kChains = 4;
constexpr size_t kLineBytes = 64;

// Sattolo's shuffle of the identity: a uniformly random permutation that is
// one cycle (cycle[i] is the element after i), so that a chain visits every
// element before it comes back.
std::vector<uint32_t> RandomCycle(size_t size) {
  std::vector<uint32_t> cycle(size);
  std::iota(cycle.begin(), cycle.end(), 0u);
  std::mt19937_64 random(20221222);
  // Drawing from 0 to i - 1, never i itself, is what keeps the result a single cycle. A size of 0
  // would wrap size - 1, so callers pass at least 1.
  for (size_t i = size - 1; i > 0; --i) {
    std::swap(cycle[i], cycle[std::uniform_int_distribution<size_t>(0, i - 1)(random)]);
  }
  return cycle;
}

}  // namespace

MachineProbe::MachineProbe(unsigned bits) : next_(RandomCycle(size_t{1} << bits)) {}

double MachineProbe::ChainLatency(size_t bytes, size_t steps) {
  constexpr size_t kWordsPerLine = kLineBytes / sizeof(uint32_t);
  const size_t lines = std::max<size_t>(bytes / kLineBytes, 2);
  const std::vector<uint32_t> cycle = RandomCycle(lines);
  // The first word of each line holds the place of the next line's.
  std::vector<uint32_t> words(lines * kWordsPerLine);
  for (size_t line = 0; line < lines; ++line) {
    words[line * kWordsPerLine] = static_cast<uint32_t>(cycle[line] * kWordsPerLine);
  }
  uint32_t at = 0;
  for (size_t i = 0; i < lines; ++i) at = words[at];  // every line once, untimed
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < steps; ++i) at = words[at];
  benchmark::DoNotOptimize(at);
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(steps);
}

template <typename Work>
double MachineProbe::ReadsPerSecond(size_t threads, size_t readsPerThread, Work&& work) const {
  const double seconds = SecondsTogether(threads, [&work](size_t thread) {
    return [&work, thread] { benchmark::DoNotOptimize(work(thread)); };
  });
  return static_cast<double>(threads * readsPerThread) / seconds;
}

double MachineProbe::IndependentReads(size_t threads, size_t reads) const {
  const uint64_t mask = next_.size() - 1;
  return ReadsPerSecond(threads, reads, [this, reads, mask](size_t thread) {
    uint64_t state = thread * 0x9E3779B97F4A7C15ull + 1;
    uint64_t sum = 0;
    for (size_t i = 0; i < reads; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The index comes from state, not from the value just read, so loads can overlap. The shift
      // passes over the low bits, which repeat quickly in this kind of generator; the mask needs a
      // power-of-two size.
      sum += next_[(state >> 29) & mask];
    }
    return sum;
  });
}

double MachineProbe::DependentReads(size_t threads, size_t steps) const {
  return ReadsPerSecond(threads, steps * kChains, [this, steps](size_t thread) {
    uint32_t at[kChains];
    for (size_t c = 0; c < kChains; ++c) {
      at[c] = static_cast<uint32_t>(((thread * kChains + c) * 0x9E3779B1u) & (next_.size() - 1));
    }
    uint64_t sum = 0;
    for (size_t i = 0; i < steps; ++i) {
      for (size_t c = 0; c < kChains; ++c) {
        at[c] = next_[at[c]];
        sum += at[c];
      }
    }
    return sum;
  });
}

double MachineProbe::Arithmetic(size_t threads, size_t steps) {
  constexpr size_t kArithmeticChains = 8;
  const double seconds = SecondsTogether(threads, [steps](size_t thread) {
    return [steps, thread] {
      uint64_t value[kArithmeticChains];
      // Starting above zero matters: 0 * 3 + (0 >> 7) would stay 0 for good.
      for (size_t c = 0; c < kArithmeticChains; ++c) value[c] = thread * kArithmeticChains + c + 1;
      for (size_t i = 0; i < steps; ++i) {
        for (uint64_t& v : value) v = v * 3 + (v >> 7);
      }
      uint64_t sum = 0;
      for (uint64_t v : value) sum += v;
      benchmark::DoNotOptimize(sum);
    };
  });
  return static_cast<double>(threads * steps * kArithmeticChains) / seconds;
}

}  // namespace hrg::bench
