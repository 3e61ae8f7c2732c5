#include "lib/db/db_instance.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <stxxl/sort>

#include "app/platform/le_io.h"

namespace ks::db {
namespace {

constexpr uint64_t kVectorOverhead = 136;
constexpr unsigned kSortMemory = 32u << 20;
// Entries the index grows by when it is full: one block.
constexpr uint64_t kIndexGrowth = IndexVector::block_type::size;

// Ascending by key for stxxl::sort. The two sentinels carry the lowest and
// highest keys of the index sort and are told apart by a type code no record
// has, so that a record time at or beyond them (0.0, negative, infinite, NaN)
// cannot break the sort; keys compare in IEEE total order, which for ordinary
// times is the order of the doubles.
struct KeyLess {
  static constexpr uint32_t kLowCode = 0xFFFFFFFEu;
  static constexpr uint32_t kHighCode = 0xFFFFFFFFu;

  static int Rank(const ItemInfo& e) { return e.typeCode == kLowCode ? -1 : e.typeCode == kHighCode ? 1 : 0; }
  static uint64_t Ordered(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
  }
  bool operator()(const ItemInfo& a, const ItemInfo& b) const {
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb) return ra < rb;
    if (ra != 0) return false;
    return Ordered(a.key) < Ordered(b.key);
  }
  ItemInfo min_value() const { return {kLowCode, 0, std::numeric_limits<double>::min()}; }
  ItemInfo max_value() const { return {kHighCode, 0, std::numeric_limits<double>::max()}; }
};

}  // namespace

DbInstance::DbInstance() = default;

DbInstance::~DbInstance() {
  itemIndex_.clear();  // drops the blocks without writing the cache back
}

int32_t DbInstance::Insert(const void* record) {
  if (!record) throw std::invalid_argument("no record");
  const auto* image = static_cast<const uint8_t*>(record);
  const uint8_t code = io::LoadLE<uint8_t>(image + kTypeCodeOffset);
  ItemInfo entry{};
  entry.key = io::LoadLE<double>(image + kTimeStampOffset);
  entry.typeCode = code;

  const CodeRule rule = RuleOfCode(code);
  if (!rule.known) throw std::invalid_argument("unknown type code");
  if (itemCount_ == std::numeric_limits<int32_t>::max()) throw std::length_error("index full");

  const size_t f = static_cast<size_t>(rule.family);
  bool created = false;
  if (rule.stored) {
    if (elementCounts_[f] == std::numeric_limits<uint32_t>::max()) throw std::length_error("vector full");
    if (!typedVectors_[f]) {
      typedVectors_[f] = MakeTypedVector(rule.family);
      created = true;
    }
    try {
      typedVectors_[f]->Append(record);
    } catch (...) {
      if (created) typedVectors_[f].reset();
      throw;
    }
    entry.vectorIndex = elementCounts_[f];
  }

  // The index grows a block of entries at a time; the entries beyond
  // itemCount_ are room for the next inserts, never items.
  const uint64_t at = static_cast<uint64_t>(itemCount_);
  const uint64_t oldIndexSize = itemIndex_.size();
  try {
    if (at == oldIndexSize) ResizeOrKeep(itemIndex_, oldIndexSize + kIndexGrowth);
    itemIndex_[at] = entry;
  } catch (...) {
    if (itemIndex_.size() != oldIndexSize) itemIndex_.resize(oldIndexSize);
    if (rule.stored) {
      if (created)
        typedVectors_[f].reset();
      else
        typedVectors_[f]->RemoveLast();
    }
    throw;
  }

  if (rule.stored) ++elementCounts_[f];
  ++itemCount_;
  isEmpty_ = false;
  return itemCount_ - 1;
}

const void* DbInstance::GetItem(int32_t position) {
  if (position < 0 || position >= itemCount_) return nullptr;
  const IndexVector& index = itemIndex_;
  const ItemInfo entry = index[static_cast<uint64_t>(position)];
  const CodeRule rule = RuleOfCode(entry.typeCode);
  if (!rule.known || !rule.stored) return nullptr;
  const size_t f = static_cast<size_t>(rule.family);
  const TypedVector* vec = typedVectors_[f].get();
  if (!vec || entry.vectorIndex >= elementCounts_[f]) return nullptr;
  // A copy of our own, never a pointer into the vector's cache pages: the next
  // access could evict the page under the caller's feet.
  const size_t size = FamilyRecordSize(rule.family);
  if (copyBuffer_.size() < size) copyBuffer_.resize(size);
  vec->CopyOut(entry.vectorIndex, copyBuffer_.data());
  return copyBuffer_.data();
}

int32_t DbInstance::CopyItems(int32_t position, int32_t count, void* const* destinations) {
  if (position < 0 || position >= itemCount_ || count <= 0 || !destinations) return 0;
  const IndexVector& index = itemIndex_;
  const uint64_t start = static_cast<uint64_t>(position);
  const uint64_t end =
      start + std::min<uint64_t>(static_cast<uint64_t>(count), static_cast<uint64_t>(itemCount_) - start);
  constexpr uint64_t perBlock = IndexVector::block_type::size;
  // The index is walked a cached block at a time, as the searches walk it.
  for (uint64_t p = start; p < end;) {
    const ItemInfo* e = &index[p];
    const uint64_t run = std::min(end - p, perBlock - p % perBlock);
    for (uint64_t i = 0; i < run; ++i) {
      void* dst = destinations[p + i - start];
      if (!dst) continue;
      const CodeRule rule = RuleOfCode(e[i].typeCode);
      const size_t f = static_cast<size_t>(rule.family);
      const TypedVector* vec = rule.known && rule.stored ? typedVectors_[f].get() : nullptr;
      if (!vec || e[i].vectorIndex >= elementCounts_[f]) return static_cast<int32_t>(p + i - start);
      vec->CopyOut(e[i].vectorIndex, dst);
    }
    p += run;
  }
  return static_cast<int32_t>(end - start);
}

void DbInstance::UpdateItem(int32_t position, const void* record) {
  if (!record) throw std::invalid_argument("no record");
  if (position < 0 || position >= itemCount_) throw std::out_of_range("no item at the position");
  const IndexVector& index = itemIndex_;
  const ItemInfo entry = index[static_cast<uint64_t>(position)];
  const uint8_t code = io::LoadLE<uint8_t>(static_cast<const uint8_t*>(record) + kTypeCodeOffset);
  if (code != entry.typeCode) throw std::invalid_argument("another type code");
  const CodeRule rule = RuleOfCode(entry.typeCode);
  if (!rule.known || !rule.stored) throw std::invalid_argument("an item without copy");
  const size_t f = static_cast<size_t>(rule.family);
  TypedVector* vec = typedVectors_[f].get();
  if (!vec || entry.vectorIndex >= elementCounts_[f]) throw std::out_of_range("no copy");
  vec->Overwrite(entry.vectorIndex, record);
}

const void* DbInstance::GetLastItem() {
  if (itemCount_ == 0) return nullptr;
  return GetItem(itemCount_ - 1);
}

void DbInstance::RemoveLastItem() {
  if (itemCount_ == 0) return;
  const IndexVector& index = itemIndex_;
  const ItemInfo entry = index[static_cast<uint64_t>(itemCount_ - 1)];
  const CodeRule rule = RuleOfCode(entry.typeCode);
  if (rule.known && rule.stored) {
    const size_t f = static_cast<size_t>(rule.family);
    // After Sort the last entry need not hold its vector's last copy; dropping
    // that one would cut the record of another entry. Such a copy stays.
    if (typedVectors_[f] && elementCounts_[f] > 0 && entry.vectorIndex == elementCounts_[f] - 1) {
      typedVectors_[f]->RemoveLast();
      --elementCounts_[f];
    }
  }
  // The entry stays as room for the next insert.
  --itemCount_;
}

// Both searches walk the cached block of the index one block at a time: the
// entries of a block lie side by side in the cache.
int32_t DbInstance::IndexOfFirst(double time) const {
  const IndexVector& index = itemIndex_;
  const uint64_t n = static_cast<uint64_t>(itemCount_);
  constexpr uint64_t perBlock = IndexVector::block_type::size;
  for (uint64_t p = 0; p < n;) {
    const ItemInfo* e = &index[p];
    const uint64_t run = std::min(n - p, perBlock - p % perBlock);
    for (uint64_t i = 0; i < run; ++i)
      if (e[i].key >= time) return static_cast<int32_t>(p + i);
    p += run;
  }
  return 0;
}

int32_t DbInstance::IndexOfLast(double time) const {
  const IndexVector& index = itemIndex_;
  constexpr uint64_t perBlock = IndexVector::block_type::size;
  for (uint64_t end = static_cast<uint64_t>(itemCount_); end > 0;) {
    const uint64_t start = (end - 1) / perBlock * perBlock;
    const ItemInfo* e = &index[start];
    for (uint64_t i = end - start; i-- > 0;)
      if (e[i].key <= time) return static_cast<int32_t>(start + i);
    end = start;
  }
  return 0;
}

void DbInstance::Flush() {
  for (auto& v : typedVectors_)
    if (v) v->Flush();
}

uint64_t DbInstance::UsedMemory() const {
  uint64_t total = 0;
  for (size_t f = 0; f < kStoredFamilyCount; ++f)
    if (typedVectors_[f])
      total += uint64_t{elementCounts_[f]} * FamilyRecordSize(static_cast<StoredFamily>(f)) + kVectorOverhead;
  return total + sizeof(ItemInfo) * static_cast<uint64_t>(itemCount_);
}

int32_t DbInstance::CountOfVectors() const {
  int32_t n = 0;
  for (const auto& v : typedVectors_)
    if (v) ++n;
  return n + (itemCount_ > 0 ? 1 : 0);
}

void DbInstance::Sort() {
  if (itemCount_ < 2) return;
  stxxl::sort(itemIndex_.begin(), itemIndex_.begin() + itemCount_, KeyLess(), kSortMemory);
}

}  // namespace ks::db
