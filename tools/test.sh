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

# The record reader under libFuzzer for a minute: a small clang build of only
# what the fuzz target needs.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF -DKESTRUM_FUZZ=ON >/dev/null
CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_record_reader
mkdir -p "$root/build-fuzz/corpus"
ASAN_OPTIONS=detect_leaks=1 "$root/build-fuzz/fuzz/fuzz_record_reader" -max_total_time=60 -rss_limit_mb=2048 \
  -print_final_stats=1 "$root/build-fuzz/corpus"
