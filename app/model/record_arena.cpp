#include "app/model/record_arena.h"

#include <sys/mman.h>

#include <algorithm>

namespace ks {

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kFirstChunk = size_t{1} << 20;
constexpr size_t kLargestChunk = size_t{64} << 20;

size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

RecordArena::~RecordArena() {
  for (const Chunk& c : chunks_) ::munmap(c.base, c.size);
}

bool RecordArena::AddChunk(size_t atLeast) {
  // Each chunk as large as all before it, so a large measurement takes a
  // few dozen mappings and a small one little memory.
  const size_t size = std::max(std::clamp(total_, kFirstChunk, kLargestChunk), atLeast);
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  chunks_.push_back(Chunk{static_cast<char*>(p), size, 0});
  total_ += size;
  return true;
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
