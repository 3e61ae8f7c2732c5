// Disk-backed vectors of record copies and of index entries, all with the same
// external-memory geometry: blocks of 393216 bytes, 8 of them cached.
#pragma once

#include <stxxl/bits/io/mem_file.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stxxl/vector>

#include "lib/db/record_families.h"

namespace ks::db {

inline constexpr unsigned kBlockBytes = 393216;  // 0x60000
inline constexpr unsigned kCachedBlocks = 8;
inline constexpr uint64_t kCacheBytesPerVector = uint64_t{kBlockBytes} * kCachedBlocks;

template <typename T>
using ExternalVector = stxxl::vector<T, 1, stxxl::lru_pager<kCachedBlocks>, kBlockBytes>;

// One entry of the instance's item index.
struct ItemInfo {
  uint32_t typeCode;
  uint32_t vectorIndex;  // position of the copy in its typed vector; 0 without copy
  double key;            // the record's time stamp
};
static_assert(sizeof(ItemInfo) == 16);
static_assert(offsetof(ItemInfo, vectorIndex) == 4);
static_assert(offsetof(ItemInfo, key) == 8);

using IndexVector = ExternalVector<ItemInfo>;

// The storage of the blocks a failed growth left unallocated: a file that no
// allocator manages, so that giving such a block back does nothing.
stxxl::file* UnallocatedStorage();

// Resizes vec to n elements. When the disk can not grow (full, or beyond the
// limit on file sizes) the exception passes on and vec is as it was: STXXL
// has then taken room in its block list for the new blocks without giving
// them a place on the disk, and a vector left so would give back blocks that
// never were (a crash when it is cleared) or write into them when it grows.
template <typename Vector>
void ResizeOrKeep(Vector& vec, uint64_t n) {
  const uint64_t old = vec.size();
  try {
    vec.resize(n);
  } catch (...) {
    using Bid = typename Vector::block_type::bid_type;
    constexpr uint64_t kPerBlock = Vector::block_type::size;
    const uint64_t blocks = vec.capacity() / kPerBlock;
    if (blocks > 0) {
      auto bids = vec.begin().bid();  // the first block's entry
      for (uint64_t b = 0; b < blocks; ++b) {
        Bid& bid = *(bids + static_cast<std::ptrdiff_t>(b));
        if (!bid.valid()) bid.storage = UnallocatedStorage();
      }
    }
    // Only the blocks without a place go: those beyond the old size.
    vec.resize(old, /*shrink_capacity=*/true);
    throw;
  }
}
static_assert(IndexVector::block_type::size == 24576);

// The copies of one record family.
class TypedVector {
 public:
  virtual ~TypedVector() = default;
  virtual uint64_t Size() const = 0;
  // Appends a copy of the record's bytes. On an exception the vector is as before.
  virtual void Append(const void* record) = 0;
  virtual void RemoveLast() = 0;
  // Copies the element at the position (below Size()) into dst.
  virtual void CopyOut(uint64_t position, void* dst) const = 0;
  // Replaces the element at the position (below Size()) with the record's bytes.
  virtual void Overwrite(uint64_t position, const void* record) = 0;
  virtual void Flush() = 0;
  // Drops every element and its disk blocks without writing the cache first.
  virtual void Release() = 0;
};

std::unique_ptr<TypedVector> MakeTypedVector(StoredFamily family);

}  // namespace ks::db
