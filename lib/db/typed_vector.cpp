#include "lib/db/typed_vector.h"

#include <cstring>
#include <memory>
#include <utility>
#include <stdexcept>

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
    WaitForWrite();
    vec_.pop_back();
  }

  void CopyOut(uint64_t position, void* dst) const override {
    CheckUsable();
    if (position >= vec_.size()) {
      std::memcpy(dst, tail_->elem[position - vec_.size()].bytes, kSize);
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
    WaitForWrite();
    std::memmove(vec_[position].bytes, record, kSize);
  }

  // The tail stays in memory, as the vector's cached blocks do.
  void Flush() override {
    CheckUsable();
    WaitForWrite();
    vec_.flush();
  }

  void Release() override {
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
    WaitForWrite();
    const uint64_t old = vec_.size();
    try {
      vec_.resize(old + 1);
      std::memcpy(vec_[old].bytes, record, kSize);
    } catch (...) {
      if (vec_.size() != old) vec_.resize(old);
      throw;
    }
  }

  // Makes the full tail the vector's next block; on an exception nothing has
  // changed.
  void WriteTail() {
    WaitForWrite();
    const uint64_t at = vec_.size();
    vec_.resize(at + kPerBlock);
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

  void CheckUsable() const {
    if (broken_) throw std::runtime_error("a block of the disk file could not be written");
  }

  Vector vec_;
  std::unique_ptr<Block> tail_, spare_;  // spare_: the block being written, or free
  uint64_t tailCount_ = 0;
  mutable stxxl::request_ptr pending_;
  mutable bool broken_ = false;
};

}  // namespace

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
