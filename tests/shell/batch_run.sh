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
# A name that is not UTF-8 (Latin-1) opens too, also beside another such
# name that Qt reads alike (both as U+FFFD), and its copy is saved beside it
# under its own bytes: the copy of caf\xe9 was written as caf\xef\xbf\xbd_test
# (U+FFFD), and with caf\xe8 beside it neither opened.
for name in 'caf\xe9' 'caf\xe8'; do
  cp "$demo" "$(printf '%s/'"$name"'.hxqo' "$work")"
done
for name in 'caf\xe9' 'caf\xe8'; do
  latin1=$(printf '%s/'"$name"'.hxqo' "$work")
  out=$("$kestrum" "$latin1" -batch 2>/dev/null); rc=$?
  echo "$out"
  [ $rc -eq 0 ] || { echo "Latin-1 name $name: exit $rc"; exit 1; }
  grep -qF "Sucess!! : Saving file '$latin1' passed!" <<<"$out" || exit 1
  copy=$(printf '%s/'"$name"'_test.hxqo' "$work")
  cmp -s "$work/demo.hxqo" "$copy" || { echo "no copy under the name's own bytes for $name"; ls "$work"; exit 1; }
done
[ -z "$(find "$work" -maxdepth 1 -name "*$(printf '\xef\xbf\xbd')*")" ] || { echo "a name with U+FFFD was written"; exit 1; }
echo "batch run: ok"
