// Runs a check with the test's own processor affinity narrowed to a number
// of processors, for what sizes its threads by the processors it may use.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace kstest {

// check(n) with the affinity narrowed to n of the test's processors, for
// each n of counts the test may run on (larger ones are passed over); the
// affinity is given back afterwards.
inline void WithEachProcessorCount(std::initializer_list<int> counts, const std::function<void(int)>& check) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mine)) cpus.push_back(c);
  for (const int n : counts) {
    if (n > static_cast<int>(cpus.size())) continue;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int i = 0; i < n; ++i) CPU_SET(cpus[static_cast<size_t>(i)], &narrow);
    ASSERT_EQ(sched_setaffinity(0, sizeof narrow, &narrow), 0);
    check(n);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
}

}  // namespace kstest
