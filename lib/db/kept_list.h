// A list that keeps what it is handed until it is cleared, its room grown by
// doubling. Room for the next element is made before that element is made,
// so keeping it cannot fail; the room is never grown by one place at a time,
// which would copy the whole list for each element kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace ks::db {

template <typename T>
class KeptList {
 public:
  // Makes room for one more element (may throw).
  void MakeRoomForOne() {
    if (items_.size() < items_.capacity()) return;
    moved_ += items_.size();
    ++growths_;
    items_.reserve(std::max<size_t>(16, 2 * items_.capacity()));
  }
  // Keeps an element; after MakeRoomForOne it does not throw.
  T& Keep(T item) {
    MakeRoomForOne();
    items_.push_back(std::move(item));
    return items_.back();
  }
  size_t size() const { return items_.size(); }
  // How often the room grew, and how many elements those growths moved.
  size_t growths() const { return growths_; }
  size_t moved() const { return moved_; }

 private:
  std::vector<T> items_;
  size_t growths_ = 0;
  size_t moved_ = 0;
};

}  // namespace ks::db
