// The out-values of one instrument call that may run on a worker
// (BackgroundCall::Run, ChainUi::RunCall): the call writes into values of its
// own, shared with its worker, and the caller reads them only once the call
// has returned. A call that the program's end abandons (it did not return
// after the cancel) writes into these values when it returns at last, never
// into the frames of the GUI thread, which are gone by then.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ks::download {

template <typename Values>
class CallValues {
 public:
  explicit CallValues(Values initial = {}) : owned_(std::make_shared<Owned>(std::move(initial))) {}

  // The call to run: call(values) on the values it owns. call takes all else
  // by value, as it may still run after the caller's frame has gone.
  template <typename Call>
  std::function<int32_t()> Bind(Call call) const {
    return [owned = owned_, call]() mutable {
      const int32_t result = call(owned->values);
      owned->done.store(true, std::memory_order_release);
      return result;
    };
  }

  // The values the call wrote, once it has returned; nullptr while it runs
  // (an abandoned call) or when it ended by an exception.
  const Values* Done() const { return owned_->done.load(std::memory_order_acquire) ? &owned_->values : nullptr; }

 private:
  struct Owned {
    explicit Owned(Values v) : values(std::move(v)) {}
    Values values;
    std::atomic<bool> done{false};
  };
  std::shared_ptr<Owned> owned_;
};

}  // namespace ks::download
