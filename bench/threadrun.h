#pragma once

#include <chrono>
#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

namespace hrg::bench {

// Runs one worker on each of `threads` threads, all started at once: each
// calls setup(t) first (what it must not be timed for), then, once every
// worker is ready, the callable that setup returned. The seconds from the
// common start to the last worker's end.
template <typename Setup>
double SecondsTogether(size_t threads, Setup&& setup) {
  std::latch ready(static_cast<std::ptrdiff_t>(threads) + 1);
  std::latch go(1);
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      auto work = setup(t);
      ready.count_down();
      go.wait();
      work();
    });
  }
  ready.arrive_and_wait();
  const auto start = std::chrono::steady_clock::now();
  go.count_down();
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace hrg::bench
