#include "app/model/record_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace ks {

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kFirstChunk = size_t{1} << 20;
constexpr size_t kLargestChunk = size_t{64} << 20;

// From this size of all chunks on, the next chunk is faulted in ahead (a
// small container starts no thread).
constexpr size_t kAheadFrom = size_t{8} << 20;

size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

// Each chunk as large as all before it, so a large measurement takes a few
// dozen mappings and a small one little memory.
size_t ChunkSize(size_t total, size_t atLeast) {
  return std::max(std::clamp(total, kFirstChunk, kLargestChunk), atLeast);
}

char* Map(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

// A write to each page, so the copies find the pages mapped and backed (an
// advice to populate could map pages the kernel keeps zeroed and leave the
// first write to the machine below).
void FaultIn(char* base, size_t size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t at = 0; at < size; at += page) *reinterpret_cast<volatile char*>(base + at) = 0;
}

}  // namespace

RecordArena::~RecordArena() {
  DropAhead();
  for (const Chunk& c : chunks_) ::munmap(c.base, c.size);
}

void RecordArena::WaitAhead() {
  if (ahead_.faulted.valid()) ahead_.faulted.wait();
}

void RecordArena::DropAhead() {
  if (!ahead_.base) return;
  WaitAhead();
  ::munmap(ahead_.base, ahead_.size);
  ahead_ = Ahead();
}

bool RecordArena::AddChunk(size_t atLeast) {
  const size_t size = ChunkSize(total_, atLeast);
  Chunk chunk{nullptr, size, 0};
  if (ahead_.base && ahead_.size >= size) {
    WaitAhead();
    chunk = Chunk{ahead_.base, ahead_.size, 0};
    ahead_ = Ahead();
  } else {
    chunk.base = Map(size);
    if (!chunk.base) return false;
  }
  chunks_.push_back(chunk);
  total_ += chunk.size;
  StartAhead();
  return true;
}

void RecordArena::StartAhead() {
  if (ahead_.base || total_ < kAheadFrom) return;
  const size_t size = ChunkSize(total_, 0);
  char* base = Map(size);
  if (!base) return;  // no memory to spare now: the next chunk is mapped when it is needed
  ahead_.base = base;
  ahead_.size = size;
  try {
    ahead_.faulted = std::async(std::launch::async, [base, size] { FaultIn(base, size); });
  } catch (const std::system_error&) {
    // No thread to be had now: the copies fault the pages in themselves.
  }
}

void* RecordArena::Allocate(size_t bytes) {
  const size_t need = Rounded(bytes);
  // The largest records (waveform events) are left to the heap.
  if (need > kLargestChunk / 16) return nullptr;
  while (current_ < chunks_.size() && chunks_[current_].size - chunks_[current_].used < need) ++current_;
  if (current_ == chunks_.size() && !AddChunk(need)) return nullptr;
  Chunk& c = chunks_[current_];
  void* p = c.base + c.used;
  c.used += need;
  return p;
}

void RecordArena::Release(void* p, size_t bytes) {
  if (current_ >= chunks_.size()) return;
  Chunk& c = chunks_[current_];
  const size_t need = Rounded(bytes);
  if (c.used >= need && static_cast<char*>(p) == c.base + c.used - need) c.used -= need;
}

void RecordArena::Reset() {
  for (Chunk& c : chunks_) c.used = 0;
  current_ = 0;
}

}  // namespace ks
