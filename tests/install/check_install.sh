#!/usr/bin/env bash
# `cmake --install` into a DESTDIR as a user's system gets it: the layout the
# program finds beside itself, the desktop entry and the AppStream metainfo
# through their validators, the measurement files' type by name and by its
# first bytes, and a batch run of the installed program (through its link in
# bin/) on a demonstration file: from another folder, without a display or a
# runtime folder, leaving nothing in TMPDIR.
#   check_install.sh BUILD_DIR MIME_PROBE
set -euo pipefail
build=$(cd "$1" && pwd)
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}

dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install failed"
}
usr=$dest/usr
lib=$usr/lib/kestrum
for f in kestrum libs/libKestrumDB.so libs/libZelvo_Tavik.so libs/libZelvo_Rovan.so libs/libbmp2png.so Readme.txt \
  license/EULA_en.txt license/THIRD-PARTY.txt templates/Template-50160-default.rtf share/kestrum/demo/demo.hxqo \
  share/applications/kestrum.desktop share/mime/packages/kestrum.xml share/icons/hicolor/scalable/apps/kestrum.svg \
  share/icons/hicolor/48x48/apps/kestrum.png share/doc/kestrum/copyright; do
  case $f in share/*) path=$usr/$f ;; *) path=$lib/$f ;; esac
  [ -f "$path" ] || fail "not installed: $path"
done
for d in locale manuals; do [ -d "$lib/$d" ] || fail "not installed: $lib/$d"; done
[ "$(readlink "$usr/bin/kestrum")" = ../lib/kestrum/kestrum ] || fail "bin/kestrum is not the link to the program"

echo "== desktop-file-validate"
desktop-file-validate "$usr/share/applications/kestrum.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml

echo "== file types"
# Only the installed tree's database: a copy of the type installed on this
# machine cannot stand in for it.
XDG_DATA_DIRS="$usr/share" update-mime-database "$usr/share/mime"
cp "$usr/share/kestrum/demo/inrush.hxqo" "$work/named.hxqo"
cp "$usr/share/kestrum/demo/inrush.hxqo" "$work/older.HXQ"
cp "$usr/share/kestrum/demo/inrush.hxqo" "$work/no-extension"
printf 'Fichero HXQ V 3.0' >"$work/older-format.dat"
types=$(XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$work/data" "$probe" "$work/named.hxqo" \
  "$work/older.HXQ" "$work/no-extension" "$work/older-format.dat")
echo "$types"
[ "$(sort -u <<<"$types")" = application/x-kestrum-measurement ] || fail "the measurement files' type is not known"

echo "== the installed program in batch mode"
mkdir -p "$work/data" "$work/tmp" "$work/home"
cp "$usr/share/kestrum/demo/monitor.hxqo" "$work/data/"
out=$(cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" "$usr/bin/kestrum" "$work/data/monitor.hxqo" -batch) ||
  fail "batch run: exit $?"
echo "$out"
grep -qF "Sucess!! : Saving file '$work/data/monitor.hxqo' passed!" <<<"$out" || fail "batch run: no saving line"
cmp -s "$work/data/monitor.hxqo" "$work/data/monitor_test.hxqo" || fail "batch run: the copy differs"
left=$(ls -A "$work/tmp")
[ -z "$left" ] || fail "batch run left in TMPDIR: $left"
echo "install: ok"
