// The measurement container ks::vector: the records of one measurement, in
// memory or in an instance of the record database library.
//
// Both modes keep one order: the container's own index lists the items in
// container order, and each entry says where its record lives (a slot of the
// container's own store, or a position in the library). An event record that
// arrives older than the last item is placed in time order in both modes; the
// library's own order is never changed.
//
// Record pointers: a pointer returned by ItemAt, FirstItem or LastItem is
// read-only and valid only until the next call into the same container (in
// database mode it points into the library's block cache). Never hold two at
// a time; copy a record that is needed longer, and write changes back with
// UpdateItem.
//
// Threads: every call takes the container's lock, so a worker may read while
// the GUI thread paints. A record pointer is still only good until the next
// call from any thread: a worker copies records (CopyItemAt), and a reader
// that holds a pointer across calls of others holds ReadLock() meanwhile.
// Reads of the index alone (ItemCount, CountOfType, InfoAt, TimeAt,
// CopyIndexRun) leave a record pointer valid.
//
// Ownership: Append takes the record in both modes. In memory mode the
// container keeps it; in database mode the library copies its bytes and the
// container frees it, except for the kinds the library keeps no copy of
// (screens 66, Base 69, RMS profiles 82, device information 108), which the
// container keeps itself and returns like any other record.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/flat_array.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/record_arena.h"
#include "app/model/record_owner.h"

namespace ks {

// A failure of the container or its database library; what() is the message
// to show.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of the container's index.
struct ItemInfo {
  // Position in the container; set only in the lists that ItemsOfType returns.
  int32_t index = 0;
  uint8_t channelMask = 0;
  uint8_t typeCode = 0;
  uint8_t pad[2] = {};
  // Where the record lives: a position in the library instance (database
  // mode) or a slot of the container's own store.
  int32_t storePosition = 0;
};
static_assert(sizeof(ItemInfo) == 12);

class vector {
 public:
  // Binds the process's database library and creates an instance. Throws
  // DatabaseError("Disked based database has problem with create new instance,
  // check available memory!") when the library cannot be loaded, lacks an
  // export the container calls, or gives no instance; when the private
  // folder the library keeps its disk file in cannot be used, the error names
  // the folder and why instead.
  vector();
  // The same with a given table of library functions (a test stands in for
  // parts of the library this way).
  explicit vector(const KestrumDbApi& api);
  ~vector();
  vector(const vector&) = delete;
  vector& operator=(const vector&) = delete;

  // Instrument type character of the measurement that owns the container.
  // The mode is decided from it when a record is appended to an empty
  // container: database mode for '5', memory mode otherwise (also when it was
  // never set).
  void SetOwnerDeviceType(char deviceType) { ownerDeviceType_ = deviceType; }
  char OwnerDeviceType() const { return ownerDeviceType_; }
  bool IsDatabaseMode() const { return databaseMode_; }

  // Adds a record (see the header comment for ownership and order). Throws
  // DatabaseError when the library cannot store it; the container is then
  // unchanged.
  void Append(OwnedRecord record);
  // The same with a copy of a record the caller keeps: in database mode the
  // library copies its bytes and no record object is made; otherwise the
  // container keeps a new copy (in memory of its own, taken in large chunks).
  void AppendCopy(const Base& record);
  // AppendCopy of count records in turn (a null one is left out), under one
  // taking of the lock and with the index's room taken once for all of them:
  // the same order, late events and time order as one call after another.
  // When a record cannot be stored, the records before it stay appended, it
  // and the later ones are not, and the DatabaseError passes on (ItemCount
  // tells how many went in).
  void AppendCopies(const Base* const* records, size_t count);
  // Memory mode: a copy of record built in the container's own room, to be
  // filled by the caller and then appended with AppendBuilt (or given back
  // with DiscardBuilt); it is no item until then. nullptr in database mode,
  // for a code without a class, or where the room refuses it (the caller
  // then appends a record of its own).
  Base* BuildCopy(const Base& record);
  // Appends a record that BuildCopy made, as AppendCopy would its copy.
  void AppendBuilt(Base* record);
  // Destroys a record that BuildCopy made and that is not to be appended.
  void DiscardBuilt(Base* record);
  // Makes room in the index for this many items in all (a hint: more can
  // still be appended).
  void Reserve(int32_t items);
  // About this many bytes of record copies the container keeps itself are
  // still to be appended (AppendCopy in memory mode; a hint): its memory for
  // them is then taken in pieces of that size, faulted in ahead of the copies.
  // Nothing in database mode.
  void ExpectCopies(uint64_t bytes);

  // The record at a position; nullptr for a position outside the container.
  const Base* ItemAt(int32_t position) const;
  const Base* FirstItem() const { return ItemAt(0); }
  const Base* LastItem() const { return ItemAt(itemCount_ - 1); }
  // A copy of the record at a position, made under the container's lock;
  // empty for a position outside the container.
  OwnedRecord CopyItemAt(int32_t position) const;
  // Holds the container's lock while a caller uses a record pointer.
  std::unique_lock<std::recursive_mutex> ReadLock() const { return std::unique_lock<std::recursive_mutex>(lock_); }
  // Time stamp of the first item (0.0 for an empty container).
  double FirstTime() const;
  // The greatest time stamp ever appended (0.0 at construction).
  double LatestTime() const { return latestTime_; }
  int32_t ItemCount() const { return itemCount_; }
  bool IsEmpty() const { return itemCount_ == 0; }
  static bool IsEventType(uint8_t typeCode);

  // Removes the last item. In memory mode the record is given back to the
  // caller; in database mode nothing is (the result is empty). An empty
  // container does nothing. LatestTime keeps its value.
  OwnedRecord DropLast();

  // Writes a changed record back to the item at a position: its fields other
  // than the header's type code and time stamp (which must be those of the
  // item: the item's kind and place stay) replace the stored ones, in both
  // modes; the channel mask is taken too. Throws DatabaseError for a position
  // outside the container, another type code or time stamp, or a library
  // that cannot store it.
  void UpdateItem(int32_t position, const Base& record);

  std::vector<ItemInfo> ItemsOfType(uint8_t typeCode) const;
  std::vector<ItemInfo> CopyItemIndex() const;
  // The index entry at a position (std::out_of_range outside the container);
  // like a record pointer, the reference is valid until the next call.
  const ItemInfo& InfoAt(int32_t position) const;
  // The time stamp of the item at a position, from the index (std::out_of_range
  // outside the container).
  double TimeAt(int32_t position) const;
  // The index entries and time stamps of up to count items from a position
  // on, in one call (a walk's run of items); returns how many it copied
  // (none for a position outside the container).
  int32_t CopyIndexRun(int32_t position, int32_t count, ItemInfo* infos, double* times) const;
  // Calls visit(position, record) for up to count items from a position on,
  // in order, under one taking of the lock, while it answers true; the
  // record is what ItemAt gives (a null one the library could not give),
  // good during its call only. Answers how many items it visited.
  template <class Visit>
  int32_t VisitItems(int32_t position, int32_t count, Visit&& visit) const {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (position < 0 || position >= itemCount_ || count <= 0) return 0;
    Settle();
    const int32_t end = position + std::min(count, itemCount_ - position);
    int32_t p = position;
    while (p < end) {
      const Base* record = RecordOf(itemIndex_[static_cast<size_t>(p)]);
      ++p;
      if (!visit(p - 1, record)) break;
    }
    return p - position;
  }
  // Copies the records of up to count items from a position on, in order and
  // under one taking of the lock, each into destinations[i]: an object of the
  // class its type code names, which takes every field (CopyRecordContent).
  // A null destination passes its item by. In database mode a run of records
  // the library keeps goes from the library straight into the destinations
  // where the library can (an older one copies record by record). Answers how
  // many items it went through: it stops before an item whose record cannot
  // be had, and answers 0 for a position outside the container.
  int32_t CopyRecords(int32_t position, int32_t count, Base* const* destinations) const;
  int32_t CountOfType(uint8_t typeCode) const { return countByType_[typeCode]; }

  // First position whose time stamp is at least time; 0 when none is (and on
  // an empty container).
  int32_t FirstIndexFrom(double time) const;
  // Last position whose time stamp is at most time; 0 when none is.
  int32_t LastIndexUntil(double time) const;

  void Flush();
  uint64_t UsedMemory() const;

  // Display scale exponents by quantity group (codes without a group: 0).
  int32_t GetScaleExponent(uint8_t typeCode, int32_t slot) const;
  void SetScaleExponent(uint8_t typeCode, int32_t slot, int32_t exponent);

  // Bytes the records would take, summed from the counts per type code.
  uint64_t EstimatedBytes() const { return EstimateBytes(countByType_); }
  // The same for given counts per type code (codes above 184 add nothing).
  static uint64_t EstimateBytes(const std::array<int32_t, 256>& countByType);

 private:
  struct Late {
    double time;
    ItemInfo info;
  };

  void StartWhenEmpty(const Base& first);
  static ItemInfo NewInfo(const Base& record);
  void AppendCopyLocked(const Base& record);
  void AddToIndex(const ItemInfo& info, double time);
  void Settle() const;
  void PlaceLate(double time, const ItemInfo& info);
  struct Owned {
    Base* record;
    bool inArena;  // built in arena_ (else a record of its own allocation)
  };
  int32_t StoreOwn(Base* record, bool inArena = false);
  int32_t StoreOwnCopy(const Base& record);
  void FreeOwned(const Owned& owned);
  int32_t StoreInLibrary(const Base& record);
  Base* OwnRecordAt(const ItemInfo& info) const;
  // The record of an index entry, under the lock.
  const Base* RecordOf(const ItemInfo& info) const;
  bool KeptByContainer(uint8_t typeCode) const;
  void ResetWhenEmpty();

  KestrumDbApi api_;
  int32_t handle_ = 0;
  mutable std::recursive_mutex lock_;

  // Index in container order, and the time stamp of every entry beside it.
  mutable FlatArray<ItemInfo> itemIndex_;
  mutable FlatArray<double> times_;
  // Late event records waiting to be merged into the index (only while the
  // index is in time order; merged by Settle before any read).
  mutable std::vector<Late> late_;
  // True while the index is in time order (no older non-event record was
  // appended since the container was empty).
  bool inTimeOrder_ = true;

  int32_t itemCount_ = 0;
  double latestTime_ = 0.0;
  // Records the container holds itself, by store slot; a dropped slot in the
  // middle stays empty.
  FlatArray<Owned> ownStore_;
  // The room of the copies the container makes itself.
  RecordArena arena_;
  // Records BuildCopy made that are not appended or discarded yet: their
  // room stays while there are any.
  int32_t builtOut_ = 0;
  // Items the library holds for this instance (dropped items in the middle
  // stay in the library, unreferenced).
  int32_t libraryCount_ = 0;

  std::map<uint8_t, bounded_array<int32_t, 8>> scaleExponents_;
  std::array<int32_t, 256> countByType_{};
  bool databaseMode_ = false;
  char ownerDeviceType_ = 0;
};

}  // namespace ks
