#!/usr/bin/env bash
# Formats the tracked C++ sources with .clang-format: tools/format.sh [--check]
# With --check nothing is changed and the exit status is 1 when a file is not
# formatted. Generated files (they say "do not edit") are left as their
# generators write them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | while read -r f; do
  head -n 3 "$f" | grep -qi "do not edit" || echo "$f"
done)
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
