// The fixed-capacity array of the record layouts: a 32-bit element count, a
// 32-bit reserved word, then N elements. Shared byte for byte with the
// database library.
//
// The array never checks an index or a count against N: whoever sets a count
// that came from outside (a file, the instrument) checks it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ks {

template <typename T, uint32_t N>
class bounded_array {
 public:
  static constexpr uint32_t capacity = N;

  // Class elements get their default constructor; numeric ones are left as they are.
  bounded_array() : count_(N), reserved_(0) {}

  uint32_t size() const { return count_; }
  void resize(uint32_t n) { count_ = n; }
  T& operator[](size_t i) { return elems_[i]; }
  const T& operator[](size_t i) const { return elems_[i]; }
  T* data() { return elems_; }
  const T* data() const { return elems_; }
  T* begin() { return elems_; }
  T* end() { return elems_ + count_; }
  const T* begin() const { return elems_; }
  const T* end() const { return elems_ + count_; }

 private:
  uint32_t count_;
  uint32_t reserved_;
  T elems_[N];
};

static_assert(sizeof(bounded_array<float, 8>) == 40);
static_assert(sizeof(bounded_array<double, 300>) == 2408);

}  // namespace ks
