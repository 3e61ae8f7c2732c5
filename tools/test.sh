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

# Fuzz targets: a small clang build of only the fuzz targets, each run for a while.
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUM_FUZZ=ON -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_targets
  fuzz_seconds=${KESTRUM_FUZZ_SECONDS:-60}
  for target in "$root"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    corpus="$root/build-fuzz/fuzz/corpus-$(basename "$target")"
    mkdir -p "$corpus"
    "$target" -max_total_time="$fuzz_seconds" -max_len=100000 -print_final_stats=1 "$corpus"
  done
else
  echo "clang++ not found: fuzz targets skipped" >&2
fi
