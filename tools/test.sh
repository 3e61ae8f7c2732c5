#!/usr/bin/env bash
# The whole test run: install what is missing, build everything, run every test,
# then build the Qt-free libraries with AddressSanitizer and UBSan and run their tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=${KESTRUM_JOBS:-$(nproc)}

bash tools/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

bash tools/build.sh build-asan -DKESTRUM_SANITIZE=address,undefined -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

# ThreadSanitizer build of the link library's tests (cancel from a second thread).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=thread \
  -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target link_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L link --output-on-failure -j "$jobs")

# The fuzz targets under libFuzzer for a minute each: a small clang build of
# only the fuzz targets (every library instrumented for coverage).
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF -DKESTRUM_FUZZ=ON >/dev/null
CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake --build "$root/build-fuzz" -j "$jobs" \
  --target fuzz_record_reader fuzz_screen_image
fuzz_seconds=${KESTRUM_FUZZ_SECONDS:-60}
for target in fuzz_record_reader fuzz_screen_image; do
  corpus="$root/build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  extra=()
  [ "$target" = fuzz_screen_image ] && extra=(-max_len=100000)  # a whole screen stream is about 77 kB
  ASAN_OPTIONS=detect_leaks=1 "$root/build-fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    "${extra[@]}" -print_final_stats=1 "$corpus"
done
