#include "app/export/row_blocks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "app/export/cell_format.h"
#include "app/export/export_job.h"
#include "app/export/text_export.h"
#include "app/model/record_services.h"
#include "app/platform/processors.h"

namespace ks::exporting {

void RowBlock::Clear() {
  steps.clear();
  text.clear();
  hasTime = false;
  startTime = 0.0;
  for (uint8_t code : usedCodes_) used_[code] = 0;
  usedCodes_.clear();
}

const Base* RowBlock::Keep(const Base& record) {
  const uint8_t code = record.type;
  std::vector<OwnedRecord>& copies = copies_[code];
  uint32_t& used = used_[code];
  if (used == 0) usedCodes_.push_back(code);
  if (used < copies.size()) {
    Base& copy = *copies[used++];
    CopyRecordContent(copy, record);
    return &copy;
  }
  copies.push_back(CloneRecord(record));
  ++used;
  return copies.back().get();
}

Base* RowBlock::Reuse(uint8_t code) {
  std::vector<OwnedRecord>& copies = copies_[code];
  uint32_t& used = used_[code];
  if (used >= copies.size()) return nullptr;
  if (used == 0) usedCodes_.push_back(code);
  return copies[used++].get();
}

BlockFormatter::BlockFormatter(const BlockFormat& format) : f_(format), row_(*format.job), times_(format.job->locale) {
  row_.SetReferenceMask(ExportHeaderRef::CosPhi, format.cosPhiMask);
  row_.SetReferenceMask(ExportHeaderRef::Loss, format.lossMask);
}

bool BlockFormatter::Format(RowBlock& block, bool fromBlockStart, const std::atomic<bool>& stop) {
  const ExportSnapshot& job = *f_.job;
  if (fromBlockStart) {
    timeText_.clear();
    currentTime_ = block.startTime;
    if (block.hasTime) times_.Append(timeText_, block.startTime);
  }
  std::string& text = block.text;
  text.clear();
  // The rows go straight into the block's text, the flicker rule's through
  // the segments.
  struct Rows {
    RowBuilder& row;
    ~Rows() { row.StopRows(); }
  } rows{row_};
  if (!f_.eventsOnly && !f_.flickerOnly) row_.StartRows(text, timeText_, *f_.plan);
  for (const WalkStep& step : block.steps) {
    if (stop) return false;
    if (step.flags & WalkStep::kTakesTime) {
      // Records of one time stamp share the time text.
      if (timeText_.empty() || step.timeStamp != currentTime_) {
        timeText_.clear();
        times_.Append(timeText_, step.timeStamp);
        row_.TimeTextChanged();
      }
      currentTime_ = step.timeStamp;
    }
    if (step.flags & WalkStep::kGives) {
      if (f_.eventsOnly) {
        text += EventLine(*step.record, job);
      } else {
        (*f_.cells)[step.record->type](*step.record, row_);
      }
    }
    // With "Only Events" the list of parameters is off: no row of cells.
    if (!(step.flags & WalkStep::kRowEnd) || f_.eventsOnly) continue;
    if (f_.flickerOnly) {
      text += row_.FlushFlicker(timeText_, *f_.plan);
    } else {
      row_.FlushAppending(text, timeText_, *f_.plan);
    }
  }
  return true;
}

namespace {

BlocksEnd RunOnOneThread(const BlockFormat& format, const BlockSteps& steps, const std::atomic<bool>& stop) {
  BlockFormatter formatter(format);
  RowBlock block;
  for (;;) {
    block.Clear();
    const bool more = steps.read(block);
    if (stop) return BlocksEnd::Stopped;
    if (block.steps.empty() && !more) return BlocksEnd::Done;
    if (!formatter.Format(block, false, stop)) return BlocksEnd::Stopped;
    if (!steps.write(block)) return BlocksEnd::WriteFailed;
    if (!more) return BlocksEnd::Done;
  }
}

// Blocks in a ring of slots: block n lives in slot n % size from its read to
// its write. One lock guards the states and counters; the blocks themselves
// belong to one thread at a time, as their state says.
class BlockRing {
 public:
  enum class State : uint8_t { Free, Read, Formatting, Formatted };

  BlockRing(size_t slots, const std::atomic<bool>& stop) : slots_(slots), stop_(stop) {}

  // The reader's next free block; null when the run ends early.
  RowBlock* NextToRead() {
    std::unique_lock<std::mutex> lock(m_);
    Slot& s = slots_[read_ % slots_.size()];
    if (!WaitFor(lock, readCv_, [&] { return s.state == State::Free; })) return nullptr;
    s.block.Clear();
    return &s.block;
  }
  void Read(bool last) {
    std::lock_guard<std::mutex> lock(m_);
    slots_[read_ % slots_.size()].state = State::Read;
    ++read_;
    readOver_ = last;
    if (last) {
      NotifyAll();
    } else {
      formatCv_.notify_one();
    }
  }
  void ReadOver() {
    std::lock_guard<std::mutex> lock(m_);
    readOver_ = true;
    NotifyAll();
  }
  // A worker's next block to format; null when there is none any more.
  RowBlock* NextToFormat() {
    std::unique_lock<std::mutex> lock(m_);
    if (!WaitFor(lock, formatCv_, [&] { return format_ < read_ || readOver_; }) || format_ == read_) return nullptr;
    Slot& s = slots_[format_++ % slots_.size()];
    s.state = State::Formatting;
    return &s.block;
  }
  void Formatted(RowBlock* block) {
    std::lock_guard<std::mutex> lock(m_);
    for (Slot& s : slots_)
      if (&s.block == block) s.state = State::Formatted;
    writeCv_.notify_one();
  }
  // The writer's next block in order; null when there is none any more.
  RowBlock* NextToWrite() {
    std::unique_lock<std::mutex> lock(m_);
    Slot& s = slots_[write_ % slots_.size()];
    const auto ready = [&] {
      return (write_ < read_ && s.state == State::Formatted) || (readOver_ && write_ == read_);
    };
    if (!WaitFor(lock, writeCv_, ready) || write_ == read_) return nullptr;
    return &s.block;
  }
  void Written() {
    std::lock_guard<std::mutex> lock(m_);
    slots_[write_++ % slots_.size()].state = State::Free;
    readCv_.notify_one();
  }
  // Ends the run early: every wait gives up.
  void Abort() {
    std::lock_guard<std::mutex> lock(m_);
    aborted_ = true;
    NotifyAll();
  }
  // The first exception of a worker or the writer ends the run.
  void Fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(m_);
    if (!failure_) failure_ = e;
    aborted_ = true;
    NotifyAll();
  }
  std::exception_ptr Failure() {
    std::lock_guard<std::mutex> lock(m_);
    return failure_;
  }
  bool Aborted() {
    std::lock_guard<std::mutex> lock(m_);
    return aborted_;
  }

 private:
  struct Slot {
    RowBlock block;
    State state = State::Free;
  };
  // Waits until ready; false when the run is aborted or stopped meanwhile
  // (the stop flag is set without a notification, so the wait looks now
  // and then).
  template <class Ready>
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ready ready) {
    while (!aborted_ && !stop_ && !ready()) cv.wait_for(lock, std::chrono::milliseconds(20));
    return !aborted_ && !stop_;
  }
  void NotifyAll() {
    readCv_.notify_all();
    formatCv_.notify_all();
    writeCv_.notify_all();
  }

  std::vector<Slot> slots_;
  const std::atomic<bool>& stop_;
  std::mutex m_;
  // The reader waits for a free slot, the workers for a block read, the
  // writer for the next block formatted.
  std::condition_variable readCv_, formatCv_, writeCv_;
  uint64_t read_ = 0, format_ = 0, write_ = 0;
  bool readOver_ = false;
  bool aborted_ = false;
  std::exception_ptr failure_;
};

// Joins the threads however the scope is left.
struct Joined {
  std::vector<std::thread>& threads;
  ~Joined() {
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }
};

BlocksEnd RunOnThreads(const BlockFormat& format, int workers, const BlockSteps& steps, const std::atomic<bool>& stop) {
  BlockRing ring(static_cast<size_t>(workers) * 2 + 2, stop);
  std::atomic<bool> writeFailed{false};
  std::vector<std::thread> threads;
  Joined joined{threads};
  // Aborts the ring when the reader leaves by an exception, so the others end.
  struct AbortOnUnwind {
    BlockRing& ring;
    ~AbortOnUnwind() {
      if (std::uncaught_exceptions() > 0) ring.Abort();
    }
  } abortOnUnwind{ring};
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      try {
        BlockFormatter formatter(format);
        while (RowBlock* block = ring.NextToFormat()) {
          if (!formatter.Format(*block, true, stop)) return;
          ring.Formatted(block);
        }
      } catch (...) {
        ring.Fail(std::current_exception());
      }
    });
  }
  threads.emplace_back([&] {
    try {
      while (const RowBlock* block = ring.NextToWrite()) {
        if (!steps.write(*block)) {
          writeFailed = true;
          ring.Abort();
          return;
        }
        ring.Written();
      }
    } catch (...) {
      ring.Fail(std::current_exception());
    }
  });
  for (;;) {
    RowBlock* block = ring.NextToRead();
    if (!block) break;
    const bool more = steps.read(*block);
    if (stop) break;
    if (block->steps.empty() && !more) {
      ring.ReadOver();
      break;
    }
    ring.Read(!more);
    if (!more) break;
  }
  for (std::thread& t : threads) t.join();
  if (std::exception_ptr e = ring.Failure()) std::rethrow_exception(e);
  if (stop) return BlocksEnd::Stopped;
  if (writeFailed) return BlocksEnd::WriteFailed;
  return ring.Aborted() ? BlocksEnd::Stopped : BlocksEnd::Done;
}

}  // namespace

BlocksEnd RunBlocks(const BlockFormat& format, int threads, const BlockSteps& steps, const std::atomic<bool>& stop) {
  if (threads <= 1) return RunOnOneThread(format, steps, stop);
  return RunOnThreads(format, threads, steps, stop);
}

int DefaultFormatThreads() {
  const int processors = platform::UsableProcessors();
  if (processors <= 1) return 1;
  // Two formatters even on two processors: with one, the run would stay on
  // the calling thread.
  return std::clamp(processors - 1, 2, 4);
}

}  // namespace ks::exporting
