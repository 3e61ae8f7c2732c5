#include "app/model/large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace ks {

namespace {

size_t PageBytes() {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Huge pages are asked for only where the environment sets
// KESTRUM_HUGE_PAGES=1. On the virtual machines the program is measured on,
// the kernel carves a huge page out of memory the host has not backed yet,
// and clearing it costs several times the 512 small faults it saves (small
// pages come from memory freed before, already backed): fresh memory is
// cheaper in small pages there, and reused memory costs nothing either way.
bool AskHugePages() {
  static const bool ask = [] {
    const char* v = std::getenv("KESTRUM_HUGE_PAGES");
    return v && std::string_view(v) == "1";
  }();
  return ask;
}

size_t WholeHugePages(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

// A fresh mapping of size bytes (a multiple of kHugePageBytes) starting on a
// huge-page bound, huge pages asked for; nullptr when the system has none.
std::byte* MapAligned(size_t size) {
  const size_t slack = kHugePageBytes - PageBytes();
  void* p = ::mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (at + kHugePageBytes - 1) & ~(uintptr_t{kHugePageBytes} - 1);
  if (aligned > at) ::munmap(p, aligned - at);
  if (const uintptr_t tail = at + size + slack - (aligned + size); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  auto* base = reinterpret_cast<std::byte*>(aligned);
  // Only an advice: a kernel without huge pages maps small ones.
  if (AskHugePages()) ::madvise(base, size, MADV_HUGEPAGE);
  return base;
}

// The blocks given back, kept for the next taker of their size.
struct Kept {
  std::byte* base;
  size_t size;
};
struct KeptBlocks {
  std::mutex lock;
  std::vector<Kept> blocks;
  size_t bytes = 0;
  size_t limit = static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * PageBytes() / 4;
};
KeptBlocks& Keeper() {
  static auto* keeper = new KeptBlocks();  // never destroyed: blocks are given back until the process ends
  return *keeper;
}

}  // namespace

LargeBlock LargeBlock::Take(size_t bytes) {
  const size_t size = WholeHugePages(bytes == 0 ? 1 : bytes);
  LargeBlock block;
  {
    KeptBlocks& k = Keeper();
    const std::lock_guard<std::mutex> guard(k.lock);
    for (size_t i = k.blocks.size(); i-- > 0;) {
      if (k.blocks[i].size != size) continue;
      block.base_ = k.blocks[i].base;
      block.size_ = size;
      k.bytes -= size;
      k.blocks[i] = k.blocks.back();
      k.blocks.pop_back();
      return block;
    }
  }
  block.base_ = MapAligned(size);
  block.size_ = size;
  return block;
}

void LargeBlock::GiveBack() {
  if (!base_) return;
  std::byte* base = std::exchange(base_, nullptr);
  KeptBlocks& k = Keeper();
  {
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.bytes + size_ <= k.limit) {
      // The pages stay until the kernel needs them more than the next taker.
      ::madvise(base, size_, MADV_FREE);
      k.blocks.push_back(Kept{base, size_});
      k.bytes += size_;
      return;
    }
  }
  ::munmap(base, size_);
}

namespace {
void FaultInRange(std::byte* base, size_t size) {
  if (!base || ::madvise(base, size, MADV_POPULATE_WRITE) == 0) return;
  // A kernel without the advice: a write to each page.
  for (size_t at = 0; at < size; at += PageBytes()) *reinterpret_cast<volatile std::byte*>(base + at) = std::byte{0};
}
}  // namespace

void LargeBlock::FaultIn() const { FaultInRange(base_, size()); }

size_t KeptBlockBytes() {
  KeptBlocks& k = Keeper();
  const std::lock_guard<std::mutex> guard(k.lock);
  return k.bytes;
}

void SetKeptBlockLimit(size_t bytes) {
  std::vector<Kept> over;
  {
    KeptBlocks& k = Keeper();
    const std::lock_guard<std::mutex> guard(k.lock);
    k.limit = bytes;
    while (k.bytes > k.limit) {
      over.push_back(k.blocks.back());
      k.bytes -= k.blocks.back().size;
      k.blocks.pop_back();
    }
  }
  for (const Kept& b : over) ::munmap(b.base, b.size);
}

void ReleaseKeptBlocks() {
  std::vector<Kept> all;
  {
    KeptBlocks& k = Keeper();
    const std::lock_guard<std::mutex> guard(k.lock);
    all.swap(k.blocks);
    k.bytes = 0;
  }
  for (const Kept& b : all) ::munmap(b.base, b.size);
}

void BlocksAhead::Hand(LargeBlock block) {
  if (!block) return;
  Entry entry{std::move(block), {}};
  std::byte* base = entry.block.data();
  const size_t size = entry.block.size();
  try {
    entry.faulted = std::async(std::launch::async, [base, size] { FaultInRange(base, size); });
  } catch (const std::system_error&) {
    // No thread to be had now: the writer faults its pages in itself.
  }
  queue_.push_back(std::move(entry));
}

LargeBlock BlocksAhead::Take() {
  if (queue_.empty()) return {};
  Entry& front = queue_.front();
  if (front.faulted.valid()) front.faulted.wait();
  LargeBlock block = std::move(front.block);
  queue_.pop_front();
  return block;
}

size_t BlocksAhead::QueuedBytes() const {
  size_t bytes = 0;
  for (const Entry& e : queue_) bytes += e.block.size();
  return bytes;
}

void BlocksAhead::Drop() {
  for (Entry& e : queue_)
    if (e.faulted.valid()) e.faulted.wait();
  queue_.clear();
}

}  // namespace ks
