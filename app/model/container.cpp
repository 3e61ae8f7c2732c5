#include "app/model/container.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "app/model/record_kinds.h"
#include "app/model/record_services.h"
#include "app/model/record_store_room.h"
#include "app/model/records.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"

namespace ks {

namespace {

const char kNoInstance[] = "Disked based database has problem with create new instance, check available memory!";
const char kUpdateFailed[] = "Disk based database could not update a record, check available disk space!";

const KestrumDbApi& BoundLibrary() {
  std::string why;
  const KestrumDbApi* api = KestrumDb(&why);
  if (!api) throw DatabaseError(kNoInstance);
  return *api;
}

// No instance from the library. The disks of a config.stxxl: the line that
// can not be used and why, or the file that names them. Else its disk file
// lives in the private folder: when that cannot be used (TMPDIR a file,
// missing, another user's folder), is full, or the disk file may not be as
// large as it starts, the error says so instead of blaming the memory.
DatabaseError NoInstanceError() {
  const StoreRoom room = MeasureStoreRoom();
  if (!room.configFile.empty()) return DatabaseError(NoDiskFileText(room));
  std::string why;
  if (!EnsurePrivateFolder(PrivateTempFolder(), &why))
    return DatabaseError("Disk based database can not make its disk file in the temporary folder " + why);
  if (std::string text = NoDiskFileText(room); !text.empty()) return DatabaseError(text);
  return DatabaseError(kNoInstance);
}

// The kinds the library keeps a copy of (none above the last code).
bool LibraryStoresType(uint8_t code) { return KindOf(code).stored; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Quantity group of the display scale exponents; -1 for a code without one.
int ScaleGroup(uint8_t code) { return KindOf(code).scaleGroup; }

}  // namespace

vector::vector() : vector(BoundLibrary()) {}

vector::vector(const KestrumDbApi& api) : api_(api) {
  if (!api_.InitiateDBInstance || !api_.Insert || !api_.GetItem || !api_.GetSize || !api_.RemoveLastItem ||
      !api_.Clear || !api_.Flush || !api_.UsedMemory || !api_.UpdateItem) {
    throw DatabaseError(kNoInstance);
  }
  handle_ = api_.InitiateDBInstance();
  if (handle_ == 0) throw NoInstanceError();
  MaskFloatingPointExceptions();
}

vector::~vector() {
  for (const Owned& o : ownStore_) FreeOwned(o);
  api_.Clear(handle_);
}

void vector::FreeOwned(const Owned& owned) {
  if (!owned.record) return;
  if (owned.inArena) {
    DestroyRecordInPlace(owned.record);
  } else {
    RecordDeleter()(owned.record);
  }
}

bool vector::IsEventType(uint8_t typeCode) { return IsEventRecordType(typeCode); }

inline bool vector::KeptByContainer(uint8_t typeCode) const {
  if (!databaseMode_) return true;
  return !LibraryStoresType(typeCode);
}

inline Base* vector::OwnRecordAt(const ItemInfo& info) const {
  return ownStore_[static_cast<size_t>(info.storePosition)].record;
}

inline int32_t vector::StoreOwn(Base* record, bool inArena) {
  ownStore_.push_back(Owned{record, inArena});
  return static_cast<int32_t>(ownStore_.size() - 1);
}

// A copy in the arena (a record too large for it gets an allocation of its
// own); -1 for a code without a class.
int32_t vector::StoreOwnCopy(const Base& record) {
  const size_t bytes = RecordClassBytes(record.type);
  if (bytes == 0) return -1;
  void* place = arena_.Allocate(bytes);
  if (!place) {
    OwnedRecord copy = CloneRecord(record);
    const int32_t slot = StoreOwn(copy.get());
    copy.release();
    return slot;
  }
  Base* copy = nullptr;
  try {
    copy = CloneRecordAt(place, record);
    return StoreOwn(copy, true);
  } catch (...) {
    if (copy) DestroyRecordInPlace(copy);
    arena_.Release(place, bytes);
    throw;
  }
}

inline int32_t vector::StoreInLibrary(const Base& record) {
  const int32_t expected = libraryCount_;
  const int32_t position = api_.Insert(handle_, &record);
  // A failed Insert answers 0, so the next position beyond 0 is a stored
  // record; only an answer of 0 needs the library's size to tell.
  if (position == expected && expected > 0) {
    libraryCount_ = expected + 1;
    return position;
  }
  const int32_t size = api_.GetSize(handle_);
  if (position != expected || size != expected + 1) {
    // Whatever a failed insert left behind stays unreferenced.
    libraryCount_ = std::max(size, libraryCount_);
    // The library's disk is full or can not grow: the error names where and
    // why, never a damaged file or the memory.
    throw DatabaseError(RecordsDoNotFitText(MeasureStoreRoom()));
  }
  libraryCount_ = size;
  return position;
}

inline void vector::StartWhenEmpty(const Base& first) {
  if (itemCount_ != 0) return;
  databaseMode_ = ownerDeviceType_ == '5';
  inTimeOrder_ = !std::isnan(first.timeStamp);
}

// The entry's first eight bytes (index, mask, code, pad) are written as one
// word: an entry made field by field and then copied whole makes the
// processor wait for the narrow writes at every append.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(ItemInfo, channelMask) == 4 && offsetof(ItemInfo, typeCode) == 5 &&
              offsetof(ItemInfo, storePosition) == 8);
inline ItemInfo vector::NewInfo(const Base& record) {
  ItemInfo info;
  const uint64_t head = uint64_t{record.mask} << 32 | uint64_t{record.type} << 40;
  std::memcpy(&info, &head, sizeof head);
  info.storePosition = 0;
  return info;
}

[[gnu::always_inline]] inline void vector::AddToIndex(const ItemInfo& info, double time) {
  // The kind is asked only of an older record: most appends are not.
  const bool late = itemCount_ > 0 && times_.back() > time && IsEventRecordType(info.typeCode);
  if (late) {
    PlaceLate(time, info);
  } else {
    if (itemCount_ > 0 && !(time >= times_.back())) {
      // An older record of a kind that is never reordered ends the time order.
      Settle();
      inTimeOrder_ = false;
    }
    itemIndex_.push_back(info);
    times_.push_back(time);
  }
  if (time > latestTime_) latestTime_ = time;
  ++countByType_[info.typeCode];
  ++itemCount_;
}

void vector::Append(OwnedRecord record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!record) return;
  StartWhenEmpty(*record);
  const double time = record->timeStamp;
  ItemInfo info = NewInfo(*record);
  // Store first: a failure leaves the bookkeeping untouched.
  if (KeptByContainer(info.typeCode)) {
    info.storePosition = StoreOwn(record.get());
    record.release();
  } else {
    info.storePosition = StoreInLibrary(*record);
  }
  AddToIndex(info, time);
}

[[gnu::always_inline]] inline void vector::AppendCopyLocked(const Base& record) {
  StartWhenEmpty(record);
  ItemInfo info = NewInfo(record);
  if (KeptByContainer(record.type)) {
    info.storePosition = StoreOwnCopy(record);
    if (info.storePosition < 0) return;
  } else {
    info.storePosition = StoreInLibrary(record);
  }
  AddToIndex(info, record.timeStamp);
}

void vector::AppendCopy(const Base& record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  AppendCopyLocked(record);
}

void vector::AppendCopies(const Base* const* records, size_t count) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!records || count == 0) return;
  itemIndex_.reserve_more(count);
  times_.reserve_more(count);
  if (!(itemCount_ == 0 ? ownerDeviceType_ == '5' : databaseMode_)) ownStore_.reserve_more(count);
  for (size_t i = 0; i < count; ++i) {
    if (const Base* record = records[i]) AppendCopyLocked(*record);
  }
}

Base* vector::BuildCopy(const Base& record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (itemCount_ == 0 ? ownerDeviceType_ == '5' : databaseMode_) return nullptr;
  const size_t bytes = RecordClassBytes(record.type);
  if (bytes == 0) return nullptr;
  void* place = arena_.Allocate(bytes);
  if (!place) return nullptr;
  Base* copy = CloneRecordAt(place, record);
  if (copy) ++builtOut_;
  return copy;
}

void vector::AppendBuilt(Base* record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  StartWhenEmpty(*record);
  ItemInfo info = NewInfo(*record);
  --builtOut_;
  info.storePosition = StoreOwn(record, true);
  AddToIndex(info, record->timeStamp);
}

void vector::DiscardBuilt(Base* record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  DestroyRecordInPlace(record);
  --builtOut_;
}

void vector::Reserve(int32_t items) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (items <= 0) return;
  itemIndex_.reserve(static_cast<size_t>(items));
  times_.reserve(static_cast<size_t>(items));
  // In memory mode every item has a slot of the container's own store.
  if (!(itemCount_ == 0 ? ownerDeviceType_ == '5' : databaseMode_)) ownStore_.reserve(static_cast<size_t>(items));
}

void vector::ExpectCopies(uint64_t bytes) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (itemCount_ == 0 ? ownerDeviceType_ == '5' : databaseMode_) return;
  arena_.Expect(static_cast<size_t>(bytes));
}

void vector::PlaceLate(double time, const ItemInfo& info) {
  if (inTimeOrder_) {
    // Merged in one pass before the next read (see Settle).
    late_.push_back(Late{time, info});
    return;
  }
  // Before the first item with a later time stamp; the last item qualifies.
  size_t p = 0;
  while (p < times_.size() && !(times_[p] > time)) ++p;
  itemIndex_.insert(p, info);
  times_.insert(p, time);
}

// Merges the waiting late events into the index. The index is in time order
// and every waiting event is older than its last entry, so placing each event
// before the first later entry, one by one in arrival order, gives the same
// order as a stable merge: entries of equal time stay before the event, and
// events of equal time keep their arrival order.
void vector::Settle() const {
  if (late_.empty()) return;
  std::stable_sort(late_.begin(), late_.end(), [](const Late& a, const Late& b) { return a.time < b.time; });
  size_t i = itemIndex_.size();
  size_t j = late_.size();
  size_t w = i + j;
  itemIndex_.resize(w);
  times_.resize(w);
  while (j > 0) {
    if (i > 0 && times_[i - 1] > late_[j - 1].time) {
      --i;
      --w;
      itemIndex_[w] = itemIndex_[i];
      times_[w] = times_[i];
    } else {
      --j;
      --w;
      itemIndex_[w] = late_[j].info;
      times_[w] = late_[j].time;
    }
  }
  late_.clear();
}

const Base* vector::ItemAt(int32_t position) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (position < 0 || position >= itemCount_) return nullptr;
  Settle();
  return RecordOf(itemIndex_[static_cast<size_t>(position)]);
}

const Base* vector::RecordOf(const ItemInfo& info) const {
  if (KeptByContainer(info.typeCode)) return OwnRecordAt(info);
  return static_cast<const Base*>(api_.GetItem(handle_, info.storePosition));
}

const ItemInfo& vector::InfoAt(int32_t position) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  return itemIndex_.at(static_cast<size_t>(position));
}

double vector::TimeAt(int32_t position) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  return times_.at(static_cast<size_t>(position));
}

int32_t vector::CopyIndexRun(int32_t position, int32_t count, ItemInfo* infos, double* times) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (position < 0 || position >= itemCount_ || count <= 0) return 0;
  Settle();
  const int32_t n = std::min(count, itemCount_ - position);
  std::memcpy(infos, itemIndex_.begin() + position, static_cast<size_t>(n) * sizeof(ItemInfo));
  std::memcpy(times, times_.begin() + position, static_cast<size_t>(n) * sizeof(double));
  return n;
}

int32_t vector::CopyRecords(int32_t position, int32_t count, Base* const* destinations) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (position < 0 || position >= itemCount_ || count <= 0 || !destinations) return 0;
  Settle();
  // The codes whose class objects take the library's image as it is.
  static const std::array<bool, 256> kTakesImage = [] {
    std::array<bool, 256> t{};
    for (size_t c = 0; c < t.size(); ++c) t[c] = TakesStoredImage(static_cast<uint8_t>(c));
    return t;
  }();
  const int32_t n = std::min(count, itemCount_ - position);
  const ItemInfo* info = itemIndex_.begin() + position;
  // A library run: items the library keeps at consecutive positions, each
  // passed by or with a destination that takes the image.
  auto inLibraryRun = [&](int32_t i) {
    const ItemInfo& e = info[i];
    return !KeptByContainer(e.typeCode) && (!destinations[i] || kTakesImage[e.typeCode]);
  };
  for (int32_t i = 0; i < n;) {
    if (!destinations[i]) {
      ++i;
      continue;
    }
    if (api_.CopyItems && inLibraryRun(i)) {
      int32_t end = i + 1;
      while (end < n && inLibraryRun(end) && info[end].storePosition == info[end - 1].storePosition + 1) ++end;
      const int32_t got =
          api_.CopyItems(handle_, info[i].storePosition, end - i, reinterpret_cast<void* const*>(destinations + i));
      // A short answer leaves the item it stopped at to the copy one by one.
      if (got > 0) {
        i += got;
        continue;
      }
    }
    const Base* record = RecordOf(info[i]);
    if (!record) return i;
    CopyRecordContent(*destinations[i], *record);
    ++i;
  }
  return n;
}

double vector::FirstTime() const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (itemCount_ == 0) return 0.0;
  Settle();
  return times_.front();
}

void vector::ResetWhenEmpty() {
  if (itemCount_ != 0) return;
  for (const Owned& o : ownStore_) FreeOwned(o);
  ownStore_.clear();
  if (builtOut_ == 0) arena_.Reset();
  inTimeOrder_ = true;
}

OwnedRecord vector::DropLast() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (itemCount_ == 0) return OwnedRecord();
  Settle();
  const ItemInfo info = itemIndex_.back();
  OwnedRecord dropped;
  if (KeptByContainer(info.typeCode)) {
    const size_t slot = static_cast<size_t>(info.storePosition);
    const Owned owned = ownStore_[slot];
    if (owned.inArena) {
      // The caller gets a record of its own; the arena takes its room back.
      if (!databaseMode_) dropped = CloneRecord(*owned.record);
      const size_t bytes = RecordClassBytes(owned.record->type);
      DestroyRecordInPlace(owned.record);
      arena_.Release(owned.record, bytes);
    } else {
      dropped.reset(owned.record);
    }
    ownStore_[slot] = Owned{nullptr, false};
    while (!ownStore_.empty() && ownStore_.back().record == nullptr) ownStore_.pop_back();
    // Database mode gives nothing back, also for the records kept here.
    if (databaseMode_) dropped.reset();
  } else if (info.storePosition == libraryCount_ - 1) {
    api_.RemoveLastItem(handle_);
    --libraryCount_;
  }
  // A library item that is not the library's last (a late event placed
  // earlier in the index) stays in the library, unreferenced.
  itemIndex_.pop_back();
  times_.pop_back();
  --countByType_[info.typeCode];
  --itemCount_;
  ResetWhenEmpty();
  return dropped;
}

void vector::UpdateItem(int32_t position, const Base& record) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (position < 0 || position >= itemCount_) {
    throw DatabaseError("The record to update is outside the measurement.");
  }
  Settle();
  ItemInfo& info = itemIndex_[static_cast<size_t>(position)];
  if (record.type != info.typeCode || !SameBits(record.timeStamp, times_[static_cast<size_t>(position)])) {
    throw DatabaseError("An updated record must keep its kind and its time.");
  }
  if (KeptByContainer(info.typeCode)) {
    Base* stored = OwnRecordAt(info);
    if (stored != &record) CopyRecordContent(*stored, record);
  } else {
    if (api_.UpdateItem(handle_, info.storePosition, &record) != 1) throw DatabaseError(kUpdateFailed);
  }
  info.channelMask = record.mask;
}

std::vector<ItemInfo> vector::ItemsOfType(uint8_t typeCode) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  std::vector<ItemInfo> out;
  out.reserve(static_cast<size_t>(countByType_[typeCode]));
  for (size_t i = 0; i < itemIndex_.size(); ++i) {
    if (itemIndex_[i].typeCode == typeCode) {
      ItemInfo e = itemIndex_[i];
      e.index = static_cast<int32_t>(i);
      out.push_back(e);
    }
  }
  return out;
}

std::vector<ItemInfo> vector::CopyItemIndex() const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  return itemIndex_.ToVector();
}

int32_t vector::FirstIndexFrom(double time) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  if (inTimeOrder_) {
    auto it = std::lower_bound(times_.begin(), times_.end(), time);
    return it == times_.end() ? 0 : static_cast<int32_t>(it - times_.begin());
  }
  for (size_t i = 0; i < times_.size(); ++i) {
    if (times_[i] >= time) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t vector::LastIndexUntil(double time) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  Settle();
  if (inTimeOrder_) {
    auto it = std::upper_bound(times_.begin(), times_.end(), time);
    return it == times_.begin() ? 0 : static_cast<int32_t>(it - times_.begin() - 1);
  }
  for (size_t i = times_.size(); i > 0; --i) {
    if (times_[i - 1] <= time) return static_cast<int32_t>(i - 1);
  }
  return 0;
}

void vector::Flush() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  api_.Flush(handle_);
}

OwnedRecord vector::CopyItemAt(int32_t position) const {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  const Base* record = ItemAt(position);
  return record ? CloneRecord(*record) : OwnedRecord();
}

uint64_t vector::UsedMemory() const { return api_.UsedMemory(handle_); }

int32_t vector::GetScaleExponent(uint8_t typeCode, int32_t slot) const {
  const int group = ScaleGroup(typeCode);
  if (group < 0 || slot < 0 || slot > 7) return 0;
  auto it = scaleExponents_.find(static_cast<uint8_t>(group));
  if (it == scaleExponents_.end()) return 0;
  const int32_t e = it->second[static_cast<size_t>(slot)];
  return (e >= 3 && e <= 9) ? e : 0;
}

void vector::SetScaleExponent(uint8_t typeCode, int32_t slot, int32_t exponent) {
  const int group = ScaleGroup(typeCode);
  if (group < 0 || slot < 0 || slot > 7) return;
  auto it = scaleExponents_.find(static_cast<uint8_t>(group));
  if (it == scaleExponents_.end()) {
    bounded_array<int32_t, 8> zeros;
    for (size_t s = 0; s < 8; ++s) zeros[s] = 0;
    it = scaleExponents_.emplace(static_cast<uint8_t>(group), zeros).first;
  }
  it->second[static_cast<size_t>(slot)] = exponent;
}

uint64_t vector::EstimateBytes(const std::array<int32_t, 256>& countByType) {
  uint64_t total = 0;
  for (int code = 0; code <= kLastTypeCode; ++code) {
    const int32_t n = countByType[static_cast<size_t>(code)];
    if (n > 0) total += static_cast<uint64_t>(n) * RecordSize(static_cast<uint8_t>(code));
  }
  return total;
}

}  // namespace ks
