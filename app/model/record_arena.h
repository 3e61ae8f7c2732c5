// Memory for the record copies a container makes itself: large chunks taken
// from the system a few at a time, so that millions of records are not each
// an allocation of their own. The records in it are built and destroyed in
// place by their owner; the chunks go with the arena (the large ones given
// back for the next arena or cache, app/model/large_blocks.h).
//
// A small container takes small chunks. Once the arena has grown large, or
// when it is told how much is to come (Expect, from the record count), its
// chunks are large blocks (app/model/large_blocks.h), and the next one is
// faulted in ahead on a thread of its own while the current one fills, so
// that the first touch of fresh pages, which is dear on a virtual machine,
// is not paid by the copies (and no further ahead than what is to come).
#pragma once

#include <cstddef>
#include <vector>

#include "app/model/large_blocks.h"

namespace ks {

class RecordArena {
 public:
  RecordArena() = default;
  ~RecordArena();
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;

  // About this many bytes of records are still to come (a hint): the next
  // chunk is sized for them and starts being faulted in now.
  void Expect(size_t bytes);
  // Room for an object of this many bytes (aligned for any record); nullptr
  // for a size the arena leaves to the heap, or when the system has no
  // memory.
  void* Allocate(size_t bytes);
  // Gives back the room of the object allocated last (others stay taken
  // until Reset).
  void Release(void* p, size_t bytes);
  // Every object is gone: the chunks are reused from their start.
  void Reset();

 private:
  struct Chunk {
    char* base;
    size_t size;
    size_t used;
    LargeBlock large;  // the chunk's block when it is a large one
  };
  bool AddChunk(size_t atLeast);
  // Hands the chunk after the one just added to be faulted in ahead.
  void StartAhead();

  std::vector<Chunk> chunks_;
  BlocksAhead ahead_;    // the next chunk, when one is faulted in ahead
  size_t current_ = 0;   // the chunk allocations come from
  size_t total_ = 0;     // bytes of all chunks
  size_t expected_ = 0;  // bytes still to come beyond the chunks, as told
  bool told_ = false;    // whether Expect was called
};

}  // namespace ks
