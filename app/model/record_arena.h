// Memory for the record copies a container makes itself: large chunks taken
// from the system a few at a time, so that millions of records are not each
// an allocation of their own. The records in it are built and destroyed in
// place by their owner; the chunks go back to the system with the arena.
// (Huge pages are not asked for: on a virtual machine the first touch of a
// huge page costs more than the small pages it saves.) Once the arena has
// grown large, the next chunk is mapped and faulted in ahead on a thread of
// its own, so that the first touch of fresh pages, which is dear on a
// virtual machine, is not paid by the copies.
#pragma once

#include <cstddef>
#include <future>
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
  struct Ahead {
    char* base = nullptr;
    size_t size = 0;
    std::future<void> faulted;
  };
  bool AddChunk(size_t atLeast);
  // Maps the chunk after the one just added and faults it in on a thread.
  void StartAhead();
  void WaitAhead();
  void DropAhead();

  std::vector<Chunk> chunks_;
  Ahead ahead_;         // the next chunk, when one is faulted in ahead
  size_t current_ = 0;  // the chunk allocations come from
  size_t total_ = 0;    // bytes of all chunks
};

}  // namespace ks
