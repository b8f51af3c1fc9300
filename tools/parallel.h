#pragma once

#include <cstddef>
#include <functional>

namespace hrg::cli {

// Calls body(index, worker) once for every index below `count`, on up to
// `workers` threads (worker is the thread's number, below `workers`), and
// returns when all calls are done. Indexes are handed out in rising order.
void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(size_t index, unsigned worker)>& body);

// The three stages of an ordered pipeline over chunks that the caller keeps
// in `slots` places, numbered from 0. `read` fills a free slot and returns
// false at the end of the input (the slot then holds nothing to handle);
// `work` handles a filled slot on worker thread `worker`; `write` takes the
// handled slots strictly in the order they were read, after which the slot
// is free again.
struct PipelineStages {
  std::function<bool(size_t slot)> read;
  std::function<void(size_t slot, unsigned worker)> work;
  std::function<void(size_t slot)> write;
};

// Runs the stages at once: `work` on `workers` threads, reading and writing
// on the calling thread. At most `slots` chunks
// are read and not yet written, so memory stays flat however long the input.
// The first exception a stage throws stops the pipeline and is rethrown here
// once every thread has ended.
void RunOrderedPipeline(unsigned workers, size_t slots, const PipelineStages& stages);

// The number of hardware threads, at least 1.
unsigned HardwareThreads();

}  // namespace hrg::cli
