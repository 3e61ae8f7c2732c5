// Memory for what is filled at once and in order (the chart cache's copies,
// the records a container keeps itself): blocks of their own mappings on
// huge-page bounds, faulted in ahead of their writer where the whole block
// will be written, and kept for the next taker when they are given back.
//
// On a virtual machine the first touch of a fresh page is dear: millions of
// 4 KiB faults cost more than the copying they serve. A block given back
// keeps its pages, so the next cache or container of the same size writes
// into pages already backed instead of asking the kernel for fresh ones. The
// kept blocks are marked free to the kernel, which takes their pages back
// under memory pressure (the next writer then finds them zeroed, as fresh
// pages are). Huge pages are asked for only where KESTRUM_HUGE_PAGES=1: on
// the virtual machines measured, a fresh huge page costs more than the small
// pages it replaces (large_blocks.cpp says why).
#pragma once

#include <cstddef>
#include <deque>
#include <future>

namespace ks {

// Blocks are whole huge pages: their size is rounded up to this.
inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// A block of memory of its own mapping; given back (kept for reuse, or
// unmapped) when it goes.
class LargeBlock {
 public:
  LargeBlock() = default;
  ~LargeBlock() { GiveBack(); }
  LargeBlock(LargeBlock&& other) noexcept : base_(other.base_), size_(other.size_) { other.base_ = nullptr; }
  LargeBlock& operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
      GiveBack();
      base_ = other.base_;
      size_ = other.size_;
      other.base_ = nullptr;
    }
    return *this;
  }
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  // A block of at least this many bytes (rounded up to whole huge pages): one
  // given back before when one of that size is kept, else a fresh mapping.
  // Empty when the system has no memory to map.
  static LargeBlock Take(size_t bytes);

  std::byte* data() const { return base_; }
  size_t size() const { return base_ ? size_ : 0; }
  explicit operator bool() const { return base_ != nullptr; }

  // Faults the whole block in for writing (pages already backed cost
  // nothing), so its writer finds every page there.
  void FaultIn() const;

 private:
  void GiveBack();
  std::byte* base_ = nullptr;
  size_t size_ = 0;
};

// What the blocks given back hold for reuse, and how much they may: at most a
// quarter of the machine's memory unless set otherwise.
size_t KeptBlockBytes();
void SetKeptBlockLimit(size_t bytes);
// Unmaps every kept block.
void ReleaseKeptBlocks();

// Blocks faulted in ahead of their writer, each on a thread of its own (the
// kernel clears the pages of several blocks at once), taken in the order they
// were handed. Used by one thread; a block never taken is given back when the
// object goes or drops it.
class BlocksAhead {
 public:
  BlocksAhead() = default;
  ~BlocksAhead() { Drop(); }
  BlocksAhead(const BlocksAhead&) = delete;
  BlocksAhead& operator=(const BlocksAhead&) = delete;

  // Queues a block and starts faulting it in. Without a thread to be had the
  // block is queued as it is (its writer faults it in).
  void Hand(LargeBlock block);
  // The oldest block handed, once it is faulted in; empty when none is queued.
  LargeBlock Take();
  size_t Queued() const { return queue_.size(); }
  size_t QueuedBytes() const;
  // Gives back every queued block, once its faulting is done.
  void Drop();

 private:
  struct Entry {
    LargeBlock block;
    std::future<void> faulted;  // declared after the block: waited before it goes
  };
  std::deque<Entry> queue_;
};

}  // namespace ks
