#!/usr/bin/env bash
# The whole test run (CI): install what is missing; build the link library's
# tests and those of the program's own threads with ThreadSanitizer and run
# them; fuzz the fuzz targets; build the release as the Debian package has it
# (hardened, with its manuals and the benchmarks, no unit tests) and check
# what a user gets of it (label "package": an install into a DESTDIR, whose
# installed program converts a demonstration file in batch mode and opens Help's files, the desktop file's and the AppStream
# metainfo's validators, the manual page, the Debian package through lintian
# and hardening-check, the manuals' pages); then build the whole tree once
# more (the program and every test), with clang's AddressSanitizer and UBSan, and run
# the Qt tests under a German locale and then every test under the C locale.
# That run comes last, so the output ends with ctest's summary. Every build
# compiles its targets' sources a few to a unit, the common standard and Qt
# headers of the libraries and of the tests precompiled (KESTRUM_UNITY). Each test program runs its tests in an order
# shuffled by a seed that the log shows: a fixed one, so that a run is repeated
# exactly; GTEST_RANDOM_SEED=N (0 for one by the clock) shuffles another way.
# Each phase's start is logged with the time since the run began.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=${KESTRUM_JOBS:-$(nproc)}
seed=${GTEST_RANDOM_SEED:-14405}
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed
echo "== tests in shuffled order: GTEST_RANDOM_SEED=$seed"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
# A compile the cache does not have is run once: ccache takes the headers it
# read from the compiler's dependency file, where it would run the
# preprocessor first (a tenth of a unit's compile work, on every miss).
export CCACHE_DEPEND=1
# A phase's start: the time since the run began, and the processor time its
# finished commands took (user and system, the shell's children).
phase_times=$(mktemp)
trap 'rm -f "$phase_times"' EXIT
phase() {
  local cpu
  times >"$phase_times" # in this shell: a command substitution would count its own children
  cpu=$(sed -n 2p "$phase_times")
  printf '== phase %s, at %d min %02d s (processor: user %s, system %s)\n' "$1" $((SECONDS / 60)) \
    $((SECONDS % 60)) "${cpu% *}" "${cpu#* }"
}

# ThreadSanitizer build of the link library's tests (cancel from a second
# thread) and of the tests of the program's own threads (label threads: the
# instrument library's calls and unload, BackgroundCall, the chart cache's
# copy helpers, the large blocks' fault-ahead threads, the export's workers),
# without Qt's widgets; a test on one thread alone (label one_thread) has no
# race to find, and the runs with named temporaries add no thread.
# Qt and STXXL are not built for the sanitizer: tools/tsan.supp leaves out
# what they do inside themselves.
phase "ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=thread \
  -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF -DKESTRUM_UNITY=ON >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target link_tests threads_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tools/tsan.supp" \
  ctest -L 'link|threads' -LE one_thread -E '_named_temporaries$' --output-on-failure -j "$jobs")

phase "fuzz targets"
# The fuzz targets of fuzz/targets.txt under libFuzzer: a small clang build of only
# those targets (every library instrumented for coverage), then each runs for its
# share of KESTRUM_FUZZ_SECONDS (150 s in all by default) on its corpus folder,
# plus the seeds folder the build writes for it when there is one.
fuzz_dir="$root/build-fuzz"
fuzz_names=()
fuzz_args=()
while read -r name args; do
  case "$name" in '' | '#'*) continue ;; esac
  fuzz_names+=("$name")
  fuzz_args+=("$args")
done <"$root/fuzz/targets.txt"
if [ ${#fuzz_names[@]} -eq 0 ]; then
  echo "fuzz/targets.txt names no fuzz target" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_WITH_QT=OFF -DKESTRUM_BENCH=OFF -DKESTRUM_FUZZ=ON -DKESTRUM_UNITY=ON >/dev/null
fuzz_build=("${fuzz_names[@]}")
if ninja -C "$fuzz_dir" -t targets all | grep -q '^fuzz_seeds:'; then
  fuzz_build+=(fuzz_seeds)
fi
cmake --build "$fuzz_dir" -j "$jobs" --target "${fuzz_build[@]}"
fuzz_total=${KESTRUM_FUZZ_SECONDS:-150}
fuzz_each=$((fuzz_total / ${#fuzz_names[@]}))
[ "$fuzz_each" -ge 1 ] || fuzz_each=1
# Each target fuzzes on one core: as many run side by side as there are jobs;
# each one's output is shown whole, in the list's order, once it has ended.
fuzz_logs=$(mktemp -d)
fuzz_one() {
  local i=$1 target=${fuzz_names[$1]} extra corpora
  read -r -a extra <<<"${fuzz_args[$i]}"
  corpora=("$fuzz_dir/corpus/$target")
  mkdir -p "${corpora[0]}"
  [ -d "$fuzz_dir/seeds/$target" ] && corpora+=("$fuzz_dir/seeds/$target")
  echo "== $target: ${fuzz_each} s"
  ASAN_OPTIONS=detect_leaks=1 "$fuzz_dir/fuzz/$target" -max_total_time="$fuzz_each" -rss_limit_mb=2048 \
    "${extra[@]}" -print_final_stats=1 "${corpora[@]}"
}
fuzz_pids=()
for i in "${!fuzz_names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$i" >"$fuzz_logs/$i" 2>&1 &
  fuzz_pids+=($!)
done
fuzz_failed=0
for i in "${!fuzz_names[@]}"; do
  if ! wait "${fuzz_pids[$i]}"; then fuzz_failed=1; fi
  cat "$fuzz_logs/$i"
done
rm -rf "$fuzz_logs"
if [ "$fuzz_failed" -ne 0 ]; then
  echo "== a fuzz target failed" >&2
  exit 1
fi

# The release as the package has it: the program, its libraries, data and
# manuals (their pictures taken of the program), the benchmarks (built here
# only: nothing runs them under the sanitizers); then the checks of what a
# user gets.
phase "release build"
bash tools/build.sh build-release -DKESTRUM_UNITY=ON -DKESTRUM_TESTS=OFF
phase "release checks"
(cd build-release && ctest -L package --output-on-failure -j "$jobs")

# Everything else, with AddressSanitizer, LeakSanitizer and UBSan (fontconfig
# and libdbus keep what they hold until exit, which LeakSanitizer would count:
# tools/lsan.supp), built by clang:
# its checks are g++'s and a few more (float-to-integer overflow, calls through
# a pointer of another function type), in about a fifth less compile work. The
# program and package stay g++'s (the release tree above).
phase "AddressSanitizer build"
CC=clang CXX=clang++ bash tools/build.sh build-asan -DKESTRUM_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_UNITY=ON -DKESTRUM_BENCH=OFF
# LeakSanitizer's walk of a closed library's dynamic TLS crashes at exit in a
# test that loaded and unloaded both libraries: ASan leaves __tls_get_addr alone.
asan_env=(ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1)
# The tests that run under the user's locale (label "locale": the Qt tests)
# once more under a German one, with its decimal comma and "dd.mm.yy"; then
# everything under the C locale, last, so the output ends with its summary.
phase "AddressSanitizer tests under de_DE.UTF-8"
(cd build-asan && env "${asan_env[@]}" LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ctest -L locale --output-on-failure -j "$jobs")
phase "AddressSanitizer tests under C.UTF-8"
echo "== every test, shuffled with GTEST_RANDOM_SEED=$seed"
(cd build-asan && env "${asan_env[@]}" LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest --output-on-failure -j "$jobs")
