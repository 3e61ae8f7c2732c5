#include "app/model/record_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <utility>

#include "app/model/records.h"

namespace ks {

namespace {

// Aligned for every record class, and no more: a record then takes its own
// bytes (a Medida 184, not 192), so the room told to come from the records'
// sizes is the room they take.
constexpr size_t kAlign = [] {
  size_t a = alignof(Base);
#define KS_RECORD_KIND(code, cls, ...) a = std::max(a, alignof(cls));
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
  return a;
}();
static_assert((kAlign & (kAlign - 1)) == 0);
constexpr size_t kFirstChunk = size_t{1} << 20;
constexpr size_t kLargestChunk = size_t{64} << 20;
// The largest record the arena takes; larger ones (waveform events) are
// left to the heap.
constexpr size_t kLargestRecord = kLargestChunk / 16;

// From this size of chunk on, chunks are large blocks and the next one is
// faulted in ahead (a small container starts no thread and keeps nothing for
// the next).
constexpr size_t kLargeFrom = size_t{8} << 20;

size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

// Each chunk as large as all before it, so a large measurement takes a few
// dozen mappings and a small one little memory; as large as what is still
// to come when that is told (rounded to whole huge pages).
size_t ChunkSize(size_t total, size_t expected, size_t atLeast) {
  size_t size = std::clamp(total, kFirstChunk, kLargestChunk);
  if (expected >= kLargeFrom) {
    size = std::min((expected + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes, kLargestChunk);
    size = std::max(size, kLargeFrom);
  }
  return std::max(size, atLeast);
}

char* Map(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

}  // namespace

RecordArena::~RecordArena() {
  ahead_.Drop();
  for (const Chunk& c : chunks_)
    if (!c.large) ::munmap(c.base, c.size);
}

bool RecordArena::AddChunk(size_t atLeast) {
  const size_t size = ChunkSize(total_, expected_, atLeast);
  Chunk chunk{nullptr, size, 0, {}};
  if (size >= kLargeFrom) {
    if (ahead_.Queued() > 0 && ahead_.QueuedBytes() >= size) chunk.large = ahead_.Take();
    if (!chunk.large || chunk.large.size() < size) chunk.large = LargeBlock::Take(size);
    if (!chunk.large) return false;
    chunk.base = reinterpret_cast<char*>(chunk.large.data());
    chunk.size = chunk.large.size();
  } else {
    chunk.base = Map(size);
    if (!chunk.base) return false;
  }
  total_ += chunk.size;
  expected_ = expected_ > chunk.size ? expected_ - chunk.size : 0;
  chunks_.push_back(std::move(chunk));
  StartAhead();
  return true;
}

void RecordArena::Expect(size_t bytes) {
  expected_ = bytes;
  told_ = true;
  StartAhead();
}

void RecordArena::StartAhead() {
  if (ahead_.Queued() > 0) return;
  const size_t size = ChunkSize(total_, expected_, 0);
  // Only a large chunk is faulted in ahead, and only as far as what is told
  // to come reaches (without a word of it, once the arena is large).
  if (size < kLargeFrom || (told_ ? expected_ < size : total_ < kLargeFrom)) return;
  // No memory to spare now: the next chunk is mapped when it is needed.
  if (LargeBlock next = LargeBlock::Take(size)) ahead_.Hand(std::move(next));
}

void* RecordArena::Allocate(size_t bytes) {
  const size_t need = Rounded(bytes);
  if (need > kLargestRecord) return nullptr;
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
