// The high-resolution timer and the millisecond tick, both on CLOCK_MONOTONIC.
#pragma once

#include <cstdint>

namespace zelvo {

// Milliseconds of CLOCK_MONOTONIC: the library's tick counter.
uint64_t MonotonicMilliseconds();

class HighResolutionTimer {
 public:
  // Reads the clock's resolution; a system without a monotonic clock leaves
  // the frequency 0 (the library shows nothing: it has no user interface).
  HighResolutionTimer();

  void Start();
  void Stop();

  bool available() const { return frequency_ != 0; }
  int64_t frequency() const { return frequency_; }  // counts per second
  int64_t startCount() const { return start_; }
  int64_t stopCount() const { return stop_; }
  int64_t overhead() const { return overhead_; }
  // Stop minus start less the call overhead, in counts (not below 0).
  int64_t ElapsedCounts() const;

 private:
  static int64_t Now();
  int64_t frequency_ = 0;
  int64_t start_ = 0;
  int64_t stop_ = 0;
  int64_t overhead_ = 0;
};

}  // namespace zelvo
