// A weak pointer for kit objects: it reads null once its object is destroyed,
// so state that outlives a chart (the chart last hovered, a zoom shape, a
// hover label) can never reach a freed object.
#pragma once

#include <memory>

namespace ks::charts {

class Tracked {
 public:
  Tracked() : token_(std::make_shared<Tracked*>(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { *token_ = nullptr; }

 private:
  template <class T>
  friend class TrackedPtr;
  std::shared_ptr<Tracked*> token_;
};

template <class T>
class TrackedPtr {
 public:
  TrackedPtr() = default;
  TrackedPtr(std::nullptr_t) {}
  TrackedPtr(T* p) { reset(p); }
  TrackedPtr& operator=(T* p) {
    reset(p);
    return *this;
  }
  TrackedPtr& operator=(std::nullptr_t) {
    reset(nullptr);
    return *this;
  }
  void reset(T* p) {
    ptr_ = p;
    token_.reset();
    if (p) token_ = static_cast<Tracked*>(p)->token_;
  }
  T* get() const {
    auto t = token_.lock();
    return (t && *t) ? ptr_ : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<Tracked*> token_;
};

}  // namespace ks::charts
