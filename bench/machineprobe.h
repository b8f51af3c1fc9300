#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hrg::bench {

// What this machine's memory gives several cores at once, measured without
// the grouping: threads reading at random from one buffer several times the
// size of the last-level cache, as the grouping reads its tables. Two
// patterns bracket the grouping's own: independent reads (many loads in
// flight per core, as when an episode's lines are asked for together) and
// dependent chains (each load waits for the one before, as a search that
// follows an index line to its entry and on to a rule). Read beside the
// scaling of `hrg group`, their scaling shows how far the machine itself
// lets throughput grow with the thread count; the arithmetic probe shows the
// same for the cores' own work, with no memory at all.
class MachineProbe {
 public:
  // A buffer of 2^bits 32-bit words linked into one random cycle.
  explicit MachineProbe(unsigned bits);

  size_t bytes() const { return next_.size() * sizeof(uint32_t); }
  // Reads per second, over all threads, each making `reads` independent
  // random reads.
  double IndependentReads(size_t threads, size_t reads) const;
  // Reads per second, over all threads, each following four dependent chains
  // for `steps` steps.
  double DependentReads(size_t threads, size_t steps) const;
  // Arithmetic steps per second, over all threads, each making `steps`
  // steps of eight independent integer chains (a shift and two adds each,
  // on a few words that never leave the first-level cache): work that keeps
  // a core's units busy, as grouping does between its waits for memory. On
  // a virtual machine whose cores are shared with other work (halves of
  // physical cores whose other halves are busy, or clocks that drop when
  // many cores run), this too stops growing with the thread count.
  static double Arithmetic(size_t threads, size_t steps);

  // Nanoseconds per step of one dependent chain on one thread through a
  // buffer of `bytes` (up to 1 GB), a step to each of its 64-byte lines in random order:
  // the latency of the cache level the buffer fits in, or of memory. Read
  // over growing sizes, it shows how much last-level cache a thread really
  // gets, which on a shared machine can be far less than the processor has.
  static double ChainLatency(size_t bytes, size_t steps);

 private:
  template <typename Work>
  double ReadsPerSecond(size_t threads, size_t readsPerThread, Work&& work) const;

  std::vector<uint32_t> next_;  // next_[i]: the word after i on the cycle
};

}  // namespace hrg::bench
