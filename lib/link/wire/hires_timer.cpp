/*
 * Reads CLOCK_MONOTONIC as milliseconds and as nanosecond counts, so setting the wall clock does
 * not disturb a measurement.
 */
#include "lib/link/wire/hires_timer.h"

#include <sched.h>
#include <time.h>

namespace zelvo {

uint64_t MonotonicMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

int64_t HighResolutionTimer::Now() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

HighResolutionTimer::HighResolutionTimer() {
  timespec res{};
  if (clock_getres(CLOCK_MONOTONIC, &res) == 0) frequency_ = 1000000000;
  sched_yield();
  start_ = Now();
  stop_ = Now();
  // Two readings in a row give the cost of one, which ElapsedCounts takes off; a timer not yet
  // started therefore shows 0.
  overhead_ = stop_ - start_;
}

void HighResolutionTimer::Start() { start_ = Now(); }
void HighResolutionTimer::Stop() { stop_ = Now(); }

int64_t HighResolutionTimer::ElapsedCounts() const {
  int64_t d = stop_ - start_ - overhead_;
  return d < 0 ? 0 : d;
}

}  // namespace zelvo
