#!/usr/bin/env bash
# The "-batch" run end to end: a good file gives both success lines, a copy and
# exit 0, also under a name that is not UTF-8; a damaged one the failure line
# and a non-zero exit.
set -u
kestrum=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
cp "$demo" "$work/demo.hxqo"
out=$("$kestrum" "$work/demo.hxqo" -batch 2>/dev/null); rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "good file: exit $rc"; exit 1; }
grep -qF "Sucess!! : Opening file '$work/demo.hxqo' passed!" <<<"$out" || exit 1
grep -qF "Sucess!! : Saving file '$work/demo.hxqo' passed!" <<<"$out" || exit 1
cmp -s "$work/demo.hxqo" "$work/demo_test.hxqo" || { echo "copy differs"; exit 1; }
head -c 3000 "$demo" > "$work/broken.hxqo"
out=$("$kestrum" "$work/broken.hxqo" -batch 2>/dev/null); rc=$?
echo "$out"
[ $rc -ne 0 ] || { echo "damaged file: exit 0"; exit 1; }
grep -qF "Failed!! : Opening file '$work/broken.hxqo' failed!!" <<<"$out" || exit 1
[ ! -e "$work/broken_test.hxqo" ] || exit 1
# A name that is not UTF-8 (Latin-1) opens too; its copy is saved beside it.
latin1=$(printf '%s/m\xe4ssung.hxqo' "$work")
cp "$demo" "$latin1"
out=$("$kestrum" "$latin1" -batch 2>/dev/null); rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "Latin-1 name: exit $rc"; exit 1; }
grep -qF "Sucess!! : Saving file" <<<"$out" || exit 1
echo "batch run: ok"
