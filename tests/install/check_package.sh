#!/usr/bin/env bash
# `cpack -G DEB` in the build folder: the package's name and version are the
# project's, its dependencies come from its binaries (dpkg-shlibdeps), and it
# holds the program, its link in /usr/bin and the desktop's files.
#   check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}
# gzip here: xz, the package's own, takes most of a minute on a test machine.
(cd "$build" && cpack -G DEB -B "$work" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log") || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
deb=$work/kestrum_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = kestrum ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6core6 libcurl4 libstxxl1v5 libc6 xdg-utils; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/lib/kestrum/kestrum ./usr/lib/kestrum/libs/libKestrumDB.so ./usr/lib/kestrum/license/EULA_en.txt \
  ./usr/share/applications/kestrum.desktop ./usr/share/mime/packages/kestrum.xml ./usr/share/kestrum/demo/demo.hxqo; do
  grep -q " $f\$" <<<"$contents" || fail "not in the package: $f"
done
grep -q " ./usr/bin/kestrum -> ../lib/kestrum/kestrum\$" <<<"$contents" || fail "no link /usr/bin/kestrum"
echo "package: ok"
