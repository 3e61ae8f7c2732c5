#include "lib/db/typed_vector.h"

#include <cstring>
#include <stdexcept>

namespace ks::db {
namespace {

// The raw image of one record of N bytes.
template <size_t N>
struct RecordImage {
  uint8_t bytes[N];
};

template <StoredFamily F>
class TypedVectorOf final : public TypedVector {
  static constexpr size_t kSize = FamilyRecordSize(F);
  using Image = RecordImage<kSize>;
  using Vector = ExternalVector<Image>;
  static_assert(sizeof(Image) == kSize);
  static_assert(Vector::block_type::size >= 1);

 public:
  ~TypedVectorOf() override { Release(); }

  uint64_t Size() const override { return vec_.size(); }

  void Append(const void* record) override {
    const uint64_t old = vec_.size();
    try {
      vec_.resize(old + 1);
      std::memcpy(vec_[old].bytes, record, kSize);
    } catch (...) {
      if (vec_.size() != old) vec_.resize(old);
      throw;
    }
  }

  void RemoveLast() override { vec_.pop_back(); }

  void CopyOut(uint64_t position, void* dst) const override {
    const Vector& cv = vec_;
    std::memcpy(dst, cv[position].bytes, kSize);
  }

  void Overwrite(uint64_t position, const void* record) override {
    std::memmove(vec_[position].bytes, record, kSize);
  }

  void Flush() override { vec_.flush(); }

  void Release() override { vec_.clear(); }

 private:
  Vector vec_;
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
