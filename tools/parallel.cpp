#include "parallel.h"

#include <atomic>
#include <thread>
#include <vector>

namespace hrg::cli {

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(size_t index, unsigned worker)>& body) {
  if (workers <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) body(i, 0);
    return;
  }
  std::atomic<size_t> nextIndex{0};
  const auto work = [&](unsigned worker) {
    for (size_t i = nextIndex++; i < count; i = nextIndex++) body(i, worker);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (unsigned worker = 1; worker < workers; ++worker) threads.emplace_back(work, worker);
  work(0);
  for (std::thread& thread : threads) thread.join();
}

unsigned HardwareThreads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

}  // namespace hrg::cli
