// One blocking call of the instrument library on a thread of its own, while
// the GUI thread goes on painting and answering in a local event loop: the
// window repaints, and its Cancel (which cancels the library, so the call
// returns soon) can be clicked. The caller disables what must not be used
// meanwhile. Off (the default, for tests that drive the dialog by code), the
// call runs in place.
#pragma once

#include <cstdint>
#include <functional>

namespace ks::download {

class BackgroundCall {
 public:
  // The call's result. The call must not touch widgets: it gets copies of
  // what it needs and only calls the library.
  static int32_t Run(const std::function<int32_t()>& call);
  // The program turns it on at start.
  static void SetEnabled(bool on);
  static bool Enabled();
  // A call runs (its local event loop is active).
  static bool Busy();
  // The program ends with a call that did not return after its cancel: each
  // Run that waits for one returns kAbandonedResult at once, and so does
  // every later Run whose call does not return before its loop ends. Its
  // worker is left to end with the process.
  static void Abandon();
  // "A communication error has occurred during the data transport."
  static constexpr int32_t kAbandonedResult = 8;
};

}  // namespace ks::download
