// Memory for the record copies a container makes itself: large chunks taken
// from the system a few at a time, so that millions of records are not each
// an allocation of their own. The records in it are built and destroyed in
// place by their owner; the chunks go back to the system with the arena.
// (Huge pages are not asked for: on a virtual machine the first touch of a
// huge page costs more than the small pages it saves.)
#pragma once

#include <cstddef>
#include <vector>

namespace ks {

class RecordArena {
 public:
  RecordArena() = default;
  ~RecordArena();
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;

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
  };
  bool AddChunk(size_t atLeast);

  std::vector<Chunk> chunks_;
  size_t current_ = 0;  // the chunk allocations come from
  size_t total_ = 0;    // bytes of all chunks
};

}  // namespace ks
