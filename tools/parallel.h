#pragma once

#include <cstddef>
#include <functional>

namespace hrg::cli {

// Calls body(index, worker) once for every index below `count`, on up to
// `workers` threads (worker is the thread's number, below `workers`), and
// returns when all calls are done. Indexes are handed out in rising order.
void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(size_t index, unsigned worker)>& body);

// The number of hardware threads, at least 1.
unsigned HardwareThreads();

}  // namespace hrg::cli
