// A growable array of trivially copyable elements whose storage grows with
// realloc. A large array then grows by moving its pages (the allocator remaps
// a large block) instead of copying every element into fresh memory that is
// touched page by page: an index of millions of entries that grows one entry
// at a time is neither copied nor faulted in again at each doubling.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ks {

template <typename T>
class FlatArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  FlatArray() = default;
  ~FlatArray() { std::free(data_); }
  FlatArray(const FlatArray&) = delete;
  FlatArray& operator=(const FlatArray&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T& at(size_t i) const {
    if (i >= size_) throw std::out_of_range("FlatArray::at");
    return data_[i];
  }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  // Room for more elements beyond the size, growing as push_back does (so
  // that room asked for again and again stays linear).
  void reserve_more(size_t more) {
    if (more > capacity_ - size_) Grow(size_ + more);
  }
  void push_back(const T& value) {
    const T copy = value;  // value may live in this array
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = copy;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // New elements are value-initialised.
  void resize(size_t n) {
    if (n > capacity_) Grow(n);
    for (size_t i = size_; i < n; ++i) data_[i] = T{};
    size_ = n;
  }
  // Inserts before position pos (at most size()).
  void insert(size_t pos, const T& value) {
    const T copy = value;
    if (size_ == capacity_) Grow(size_ + 1);
    std::memmove(data_ + pos + 1, data_ + pos, (size_ - pos) * sizeof(T));
    data_[pos] = copy;
    ++size_;
  }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

 private:
  void Grow(size_t need) {
    size_t n = capacity_ < 16 ? 16 : capacity_ * 2;
    if (n < need) n = need;
    Reallocate(n);
  }
  void Reallocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void* p = std::realloc(data_, n * sizeof(T));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = n;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace ks
