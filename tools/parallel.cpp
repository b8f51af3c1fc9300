#include "parallel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hrg::cli {
namespace {

// The queues between the stages. Slots move from `free` to reading, to
// `pending` (in reading order), to a worker, to `handled` (by sequence
// number), to writing and back to `free`.
class Pipeline {
 public:
  Pipeline(size_t slots, const PipelineStages& stages) : stages_(stages) {
    for (size_t slot = 0; slot < slots; ++slot) free_.push_back(slot);
  }

  // Reading and writing share the calling thread: both are light next to
  // the grouping, and a thread of their own each would take a core from the
  // workers when they use every core. Writing goes first whenever the next
  // chunk in order is handled, since it frees the slots that reading needs.
  void ReadAndWrite() {
    uint64_t sequence = 0;
    for (;;) {
      size_t slot = 0;
      bool write = false;
      {
        std::unique_lock lock(mutex_);
        slotHandled_.wait(lock, [&] {
          return failed_ || handled_.count(written_) > 0 || (!readFinished_ && !free_.empty()) ||
                 (readFinished_ && written_ == readCount_);
        });
        if (failed_) return;
        if (const auto found = handled_.find(written_); found != handled_.end()) {
          slot = found->second;
          handled_.erase(found);
          write = true;
        } else if (!readFinished_) {
          slot = free_.front();
          free_.pop_front();
        } else {
          return;  // everything read has been written
        }
      }
      if (write) {
        if (!Guard([&] { stages_.write(slot); })) return;
        std::lock_guard lock(mutex_);
        ++written_;
        free_.push_back(slot);
        continue;
      }
      bool more = false;
      if (!Guard([&] { more = stages_.read(slot); })) return;
      std::lock_guard lock(mutex_);
      if (!more) {
        free_.push_back(slot);
        readCount_ = sequence;
        readFinished_ = true;
        workReady_.notify_all();
        continue;
      }
      pending_.emplace_back(sequence++, slot);
      workReady_.notify_one();
    }
  }

  void Work(unsigned worker) {
    for (;;) {
      std::pair<uint64_t, size_t> next;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [&] { return failed_ || !pending_.empty() || readFinished_; });
        if (failed_ || pending_.empty()) return;
        next = pending_.front();
        pending_.pop_front();
      }
      if (!Guard([&] { stages_.work(next.second, worker); })) return;
      std::lock_guard lock(mutex_);
      handled_.emplace(next.first, next.second);
      if (next.first == written_) slotHandled_.notify_one();
    }
  }

  void RethrowFailure() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Runs one stage's call; an exception stops every stage. False when the
  // pipeline has failed.
  template <typename Call>
  bool Guard(Call&& call) {
    try {
      call();
      return true;
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      failed_ = true;
      workReady_.notify_all();
      slotHandled_.notify_all();
      return false;
    }
  }

  const PipelineStages& stages_;
  std::mutex mutex_;
  std::condition_variable workReady_, slotHandled_;
  std::deque<size_t> free_;
  std::deque<std::pair<uint64_t, size_t>> pending_;
  std::map<uint64_t, size_t> handled_;
  uint64_t written_ = 0;
  uint64_t readCount_ = 0;
  bool readFinished_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace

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

void RunOrderedPipeline(unsigned workers, size_t slots, const PipelineStages& stages) {
  Pipeline pipeline(slots == 0 ? 1 : slots, stages);
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < (workers == 0 ? 1 : workers); ++worker) {
    threads.emplace_back([&pipeline, worker] { pipeline.Work(worker); });
  }
  pipeline.ReadAndWrite();
  for (std::thread& thread : threads) thread.join();
  pipeline.RethrowFailure();
}

unsigned HardwareThreads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

}  // namespace hrg::cli
