#include "lib/db/typed_vector.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ks::db {
namespace {

// The raw image of one record of N bytes.
template <size_t N>
struct RecordImage {
  uint8_t bytes[N];
};

// Appends go to a block of our own (the tail) instead of through the vector's
// cache: a full tail is handed to the disk with an asynchronous write and
// becomes the vector's next block, while the following records fill a second
// block. The vector's cache would write each evicted block and wait for it.
// Every other access waits for the write in flight first, and the records of
// the tail are read and changed where they are.
//
// Reads that walk the vector block after block (a save, a chart over the whole
// measurement) come from two blocks of our own instead of the cache: the one
// being read and the next, read ahead from the disk while the first is used.
// The cache is written to the disk once when such a walk begins; any change
// made through the cache ends the walk.
template <StoredFamily F>
class TypedVectorOf final : public TypedVector {
  static constexpr size_t kSize = FamilyRecordSize(F);
  using Image = RecordImage<kSize>;
  using Vector = ExternalVector<Image>;
  using Block = typename Vector::block_type;
  static constexpr uint64_t kPerBlock = Block::size;
  static_assert(sizeof(Image) == kSize);
  static_assert(kPerBlock >= 1);

 public:
  ~TypedVectorOf() override { Release(); }

  uint64_t Size() const override { return vec_.size() + tailCount_; }

  void Append(const void* record) override {
    CheckUsable();
    if (tailCount_ == 0 && vec_.size() % kPerBlock != 0) {
      // The vector's last block is not full (after RemoveLast): fill it first.
      AppendToVector(record);
      return;
    }
    if (tailCount_ == kPerBlock) WriteTail();
    if (!tail_) tail_.reset(new Block);
    std::memcpy(tail_->elem[tailCount_].bytes, record, kSize);
    ++tailCount_;
  }

  void RemoveLast() override {
    CheckUsable();
    if (tailCount_ > 0) {
      --tailCount_;
      return;
    }
    Changed();
    WaitForWrite();
    vec_.pop_back();
  }

  void CopyOut(uint64_t position, void* dst) const override {
    CheckUsable();
    if (position >= vec_.size()) {
      std::memcpy(dst, tail_->elem[position - vec_.size()].bytes, kSize);
      return;
    }
    if (const Block* b = WalkedBlock(position / kPerBlock)) {
      std::memcpy(dst, b->elem[position % kPerBlock].bytes, kSize);
      return;
    }
    WaitForWrite();
    const Vector& cv = vec_;
    std::memcpy(dst, cv[position].bytes, kSize);
  }

  void Overwrite(uint64_t position, const void* record) override {
    CheckUsable();
    if (position >= vec_.size()) {
      std::memmove(tail_->elem[position - vec_.size()].bytes, record, kSize);
      return;
    }
    Changed();
    WaitForWrite();
    std::memmove(vec_[position].bytes, record, kSize);
  }

  // The tail stays in memory, as the vector's cached blocks do.
  void Flush() override {
    CheckUsable();
    WaitForWrite();
    vec_.flush();
    diskCurrent_ = true;
  }

  void Release() override {
    Changed();
    if (pending_.valid()) {
      try {
        pending_->wait();
      } catch (...) {
        // The blocks are dropped: a failed write loses nothing more.
      }
      pending_ = stxxl::request_ptr();
    }
    tailCount_ = 0;
    vec_.clear();
  }

 private:
  void AppendToVector(const void* record) {
    Changed();
    WaitForWrite();
    const uint64_t old = vec_.size();
    ResizeOrKeep(vec_, old + 1);
    try {
      std::memcpy(vec_[old].bytes, record, kSize);
    } catch (...) {
      vec_.resize(old);
      throw;
    }
  }

  // Makes the full tail the vector's next block; on an exception nothing has
  // changed.
  void WriteTail() {
    WaitForWrite();
    const uint64_t at = vec_.size();
    ResizeOrKeep(vec_, at + kPerBlock);
    try {
      pending_ = tail_->write(*(vec_.begin() + at).bid());
    } catch (...) {
      vec_.resize(at);
      throw;
    }
    // The block's content is on its way to the disk, not in the cache.
    (vec_.begin() + at).block_externally_updated();
    std::swap(tail_, spare_);
    tailCount_ = 0;
  }

  void WaitForWrite() const {
    if (!pending_.valid()) return;
    try {
      pending_->wait();
    } catch (...) {
      broken_ = true;
      pending_ = stxxl::request_ptr();
      throw;
    }
    pending_ = stxxl::request_ptr();
  }

  // The block from the walk, or null when the reads do not walk the vector or
  // the block is not wholly on the disk (then the cache serves the read).
  const Block* WalkedBlock(uint64_t block) const {
    const uint64_t whole = vec_.size() / kPerBlock;
    if (block >= whole) return nullptr;
    if (static_cast<int64_t>(block) == readNo_) return readBlock_.get();
    if (static_cast<int64_t>(block) == aheadNo_) {
      WaitForAhead();
      std::swap(readBlock_, aheadBlock_);
      readNo_ = aheadNo_;
      aheadNo_ = -1;
      ReadAhead(block + 1, whole);
      return readBlock_.get();
    }
    // A walk begins with the second block in a row met outside it, unless
    // the vector was changed meanwhile: a pass that reads and rewrites record
    // after record is served by the cache.
    const int64_t previous = lastMissed_;
    if (static_cast<int64_t>(block) == previous) return nullptr;
    lastMissed_ = static_cast<int64_t>(block);
    const bool changed = changedSinceMiss_;
    changedSinceMiss_ = false;
    if (changed || static_cast<int64_t>(block) != previous + 1) return nullptr;
    EndWalk();
    WaitForWrite();
    if (!diskCurrent_) {
      vec_.flush();
      diskCurrent_ = true;
    }
    if (!readBlock_) readBlock_.reset(new Block);
    if (!aheadBlock_) aheadBlock_.reset(new Block);
    readBlock_->read(BlockId(block))->wait();
    readNo_ = static_cast<int64_t>(block);
    ReadAhead(block + 1, whole);
    return readBlock_.get();
  }

  void ReadAhead(uint64_t block, uint64_t whole) const {
    if (block >= whole) return;
    WaitForWrite();  // the block may be the one on its way to the disk
    ahead_ = aheadBlock_->read(BlockId(block));
    aheadNo_ = static_cast<int64_t>(block);
  }

  void WaitForAhead() const {
    if (!ahead_.valid()) return;
    stxxl::request_ptr r = ahead_;
    ahead_ = stxxl::request_ptr();
    try {
      r->wait();
    } catch (...) {
      readNo_ = aheadNo_ = -1;
      throw;
    }
  }

  // A change through the cache: the walk ends and the disk is behind.
  void Changed() const {
    EndWalk();
    diskCurrent_ = false;
    changedSinceMiss_ = true;
  }

  void EndWalk() const {
    readNo_ = aheadNo_ = -1;
    if (!ahead_.valid()) return;
    try {
      ahead_->wait();
    } catch (...) {
      // Only read ahead: nothing was lost.
    }
    ahead_ = stxxl::request_ptr();
  }

  typename Block::bid_type BlockId(uint64_t block) const {
    const Vector& cv = vec_;
    return *(cv.begin() + block * kPerBlock).bid();
  }

  void CheckUsable() const {
    if (broken_) throw std::runtime_error("a block of the disk file could not be written");
  }

  Vector vec_;
  std::unique_ptr<Block> tail_, spare_;  // spare_: the block being written, or free
  uint64_t tailCount_ = 0;
  mutable stxxl::request_ptr pending_;
  mutable bool broken_ = false;
  // The walk: the block read and the one read ahead (-1: none).
  mutable std::unique_ptr<Block> readBlock_, aheadBlock_;
  mutable int64_t readNo_ = -1, aheadNo_ = -1, lastMissed_ = -2;
  mutable stxxl::request_ptr ahead_;
  mutable bool diskCurrent_ = false;  // nothing of the cache is newer than the disk
  // A change through the cache since the last block met outside the walk.
  mutable bool changedSinceMiss_ = false;
};

}  // namespace

stxxl::file* UnallocatedStorage() {
  // Never destroyed: a block of a vector may name it until the process ends.
  static stxxl::file* const none = new stxxl::mem_file();
  return none;
}

std::unique_ptr<TypedVector> MakeTypedVector(StoredFamily family) {
  switch (family) {
    case StoredFamily::Medida: return std::make_unique<TypedVectorOf<StoredFamily::Medida>>();
    case StoredFamily::UnbalanceVn: return std::make_unique<TypedVectorOf<StoredFamily::UnbalanceVn>>();
    case StoredFamily::Pst: return std::make_unique<TypedVectorOf<StoredFamily::Pst>>();
    case StoredFamily::Espectro: return std::make_unique<TypedVectorOf<StoredFamily::Espectro>>();
    case StoredFamily::Dip: return std::make_unique<TypedVectorOf<StoredFamily::Dip>>();
    case StoredFamily::VHarm: return std::make_unique<TypedVectorOf<StoredFamily::VHarm>>();
    case StoredFamily::VRT: return std::make_unique<TypedVectorOf<StoredFamily::VRT>>();
    case StoredFamily::Transitorio: return std::make_unique<TypedVectorOf<StoredFamily::Transitorio>>();
    case StoredFamily::Interrupcion: return std::make_unique<TypedVectorOf<StoredFamily::Interrupcion>>();
    case StoredFamily::InrushCurrent: return std::make_unique<TypedVectorOf<StoredFamily::InrushCurrent>>();
    case StoredFamily::EventoVessor: return std::make_unique<TypedVectorOf<StoredFamily::EventoVessor>>();
  }
  throw std::invalid_argument("unknown record family");
}

}  // namespace ks::db
