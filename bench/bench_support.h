// What the timed tools share: a steady clock in seconds, the folder of the
// running program, its resident memory and page faults, and binding the
// database library built beside it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/model/kestrum_db_binding.h"
#include "app/platform/numtext.h"

namespace ks::bench {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline std::string ExeFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string p = n > 0 ? std::string(buf, static_cast<size_t>(n)) : ".";
  return p.substr(0, p.rfind('/'));
}

// How many times each step is measured: KESTRUM_BENCH_RUNS, else 3.
inline int BenchRuns() {
  const char* e = std::getenv("KESTRUM_BENCH_RUNS");
  const int runs = e ? std::atoi(e) : 3;
  return runs > 0 ? runs : 1;
}

// A figure measured over several runs: its median and its range.
struct Spread {
  double median = 0.0, low = 0.0, high = 0.0;
  int runs = 0;
};

inline Spread SpreadOf(std::vector<double> figures) {
  Spread s;
  if (figures.empty()) return s;
  std::sort(figures.begin(), figures.end());
  const size_t n = figures.size();
  s.median = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2.0;
  s.low = figures.front();
  s.high = figures.back();
  s.runs = static_cast<int>(n);
  return s;
}

// "0.512 (0.498..0.530 over 3 runs)", each figure printed with the format.
// Formatted in the C locale, as every figure of a benchmark is.
inline std::string SpreadText(const Spread& s, const char* format = "%.3f") {
  return num::FormatC(format, s.median) + " (" + num::FormatC(format, s.low) + ".." + num::FormatC(format, s.high) +
         " over " + std::to_string(s.runs) + " runs)";
}

// Resident set size in kB (0 when /proc does not tell).
inline long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// The minor page faults and processor seconds of a step, all threads of the
// process together: taken when made, read as the difference since.
class StepUsage {
 public:
  StepUsage() : start_(Take()) {}
  long MinorFaults() const { return Take().ru_minflt - start_.ru_minflt; }
  double KernelSeconds() const { return Seconds(Take().ru_stime) - Seconds(start_.ru_stime); }
  // User and kernel seconds together.
  double CpuSeconds() const {
    const rusage now = Take();
    return Seconds(now.ru_utime) + Seconds(now.ru_stime) - Seconds(start_.ru_utime) - Seconds(start_.ru_stime);
  }

 private:
  static rusage Take() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u;
  }
  static double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  }
  rusage start_{};
};

// Qt without a display, and the external-memory library's log files
// nowhere (each only when the environment does not name one).
inline void QuietOffscreen() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("STXXLLOGFILE", "/dev/null", 0);
  setenv("STXXLERRLOGFILE", "/dev/null", 0);
}

// Binds the database library of the build (bench/../bin/libs); prints why
// and returns false when it cannot.
inline bool BindBuiltDatabase() {
  SetKestrumDbLibraryPath(ExeFolder() + "/../bin/libs/libKestrumDB.so");
  std::string why;
  if (KestrumDb(&why) != nullptr) return true;
  std::printf("cannot bind the database library: %s\n", why.c_str());
  return false;
}

}  // namespace ks::bench
