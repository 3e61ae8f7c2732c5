// One database instance: the typed vectors of record copies and the item index.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/db/archive_session.h"
#include "lib/db/record_families.h"
#include "lib/db/typed_vector.h"

namespace ks::db {

class DbInstance {
 public:
  DbInstance();
  ~DbInstance();
  DbInstance(const DbInstance&) = delete;
  DbInstance& operator=(const DbInstance&) = delete;

  // Position of the new item. Throws on failure (unknown code, disk or memory
  // exhausted) and then leaves the instance as it was.
  int32_t Insert(const void* record);
  // A copy of the stored record, valid until the next call into this instance;
  // null for a position outside the index and for an item without copy.
  const void* GetItem(int32_t position);
  const void* GetLastItem();
  // Copies the stored records of the items from position on, up to count of
  // them and the end of the index, each straight into destinations[i] (room
  // of its family's image); a null destination passes its item by. Answers
  // how many items it went through: it stops before an item without copy
  // whose destination is given, and answers 0 for a position outside the
  // index or a count below 1.
  int32_t CopyItems(int32_t position, int32_t count, void* const* destinations);
  // Replaces the stored copy of the item at a position with a record of the
  // same type code. Throws for a position outside the index, another type
  // code or an item without copy; the instance is then unchanged.
  void UpdateItem(int32_t position, const void* record);
  int32_t Size() const { return itemCount_; }
  bool IsEmpty() const { return isEmpty_; }
  void RemoveLastItem();
  int32_t IndexOfFirst(double time) const;
  int32_t IndexOfLast(double time) const;
  void Flush();
  uint64_t UsedMemory() const;
  int32_t CountOfVectors() const;
  void Sort();
  // The archives being written or read and the screens read back.
  ArchiveSessions& archive() { return archive_; }

 private:
  std::array<std::unique_ptr<TypedVector>, kStoredFamilyCount> typedVectors_;
  std::array<uint32_t, kStoredFamilyCount> elementCounts_{};
  IndexVector itemIndex_;
  int32_t itemCount_ = 0;
  bool isEmpty_ = true;
  std::vector<uint8_t> copyBuffer_;
  ArchiveSessions archive_;
};

}  // namespace ks::db
