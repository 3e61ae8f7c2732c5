#!/usr/bin/env bash
# `cmake --install` into a DESTDIR as a user's system gets it: the program and
# its libraries alone in lib/kestrum, its data and Help's documents in
# share/kestrum, links to those in share/doc/kestrum, the configuration in
# /etc/kestrum, the manual pages in English and German; the desktop entry and the AppStream
# metainfo through their validators, the measurement files' type by name and
# by its first bytes; the installed program (through its link in bin/),
# started from another folder without a display or a runtime folder: a batch
# run on a demonstration file that leaves nothing in TMPDIR, and Help's
# manual and readme in the user's language, opened by the desktop's opener
# (xdg-open) or, when no program shows them, named in a message.
#   check_install.sh BUILD_DIR MIME_PROBE PROBE_PLUGINS [--manuals]
set -euo pipefail
build=$(cd "$1" && pwd)
probe=$2
plugins=$3
manuals=${4:-}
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
program=$usr/lib/kestrum
data=$usr/share/kestrum
docs=$usr/share/doc/kestrum

echo "== layout"
# The program's folder holds its binaries only; what is the same on every
# machine is under share/.
expected=$(printf '%s\n' kestrum libs libs/libKestrumDB.so libs/libZelvo_Rovan.so libs/libZelvo_Tavik.so \
  libs/libbmp2png.so)
actual=$(cd "$program" && find . -mindepth 1 | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "lib/kestrum holds more or less than the program and its libraries:
$actual"
files=("$data/templates/Template-50160-default.rtf" "$data/templates/Zelvo-800x235.jpg"
  "$data/locale/de/LC_MESSAGES/default.mo" "$data/demo/demo.hxqo" "$docs/copyright" "$docs/changelog.Debian.gz"
  "$usr/share/man/man1/kestrum.1.gz" "$usr/share/man/de/man1/kestrum.1.gz" "$dest/etc/kestrum/config.stxxl"
  "$usr/share/applications/kestrum.desktop" "$usr/share/mime/packages/kestrum.xml"
  "$usr/share/icons/hicolor/scalable/apps/kestrum.svg" "$usr/share/icons/hicolor/48x48/apps/kestrum.png")
# Help's documents: every readme the build wrote, of each language, the
# licences and the manuals. They are files the program reads, so they are
# under share/kestrum (also on a slim system without share/doc), and
# share/doc/kestrum links to each of them.
documents=(license/EULA_en.txt license/THIRD-PARTY.txt)
for readme in "$build"/bin/Readme*.txt; do documents+=("$(basename "$readme")"); done
[ "$manuals" = --manuals ] && documents+=(manuals/Kestrum-en.pdf manuals/Kestrum-de.pdf)
for d in "${documents[@]}"; do
  files+=("$data/$d")
  [ -L "$docs/$d" ] || fail "share/doc/kestrum/$d is no link"
  [ "$(readlink -f "$docs/$d")" = "$(readlink -f "$data/$d")" ] || fail "share/doc/kestrum/$d links elsewhere"
done
for f in "${files[@]}"; do
  [ -f "$f" ] || fail "not installed: ${f#"$dest"}"
done
# The configuration the package installs chooses no disk: its lines are comments.
! grep -v '^#' "$dest/etc/kestrum/config.stxxl" | grep -q '[^[:space:]]' ||
  fail "/etc/kestrum/config.stxxl holds more than comments"
[ "$(readlink "$usr/bin/kestrum")" = ../lib/kestrum/kestrum ] || fail "bin/kestrum is not the link to the program"
# The list of libraries points at the notices of run-time packages only, and
# records no version of the build machine's packages.
third_party=$docs/license/THIRD-PARTY.txt
! grep -n -- '-dev/copyright' "$third_party" || fail "THIRD-PARTY.txt points at a build-only package's notice"
for package in $(grep -o '/usr/share/doc/[^/]*/copyright' "$third_party" | cut -d/ -f5 | sort -u); do
  [ "$package" != kestrum ] || continue
  version=$(dpkg-query -W -f '${Version}' "$package")
  ! grep -nF -- "$version" "$third_party" || fail "THIRD-PARTY.txt records $package's version $version"
done
# Each library's entry carries its copyright lines.
without=$(awk '/^  Licence:/ { entry = prev; lines = 0 } /^  Copyright/ { lines++ }
  /^$/ { if (entry != "" && lines == 0) print entry; entry = "" } { prev = $0 }' "$third_party")
[ -z "$without" ] || fail "THIRD-PARTY.txt names no copyright of: $without"

echo "== desktop-file-validate"
desktop-file-validate "$usr/share/applications/kestrum.desktop"
echo "== appstreamcli validate"
appstreamcli validate --pedantic --no-net "$usr"/share/metainfo/*.metainfo.xml | tee "$work/appstream.log"
# A hint (I:) or pedantic note (P:) is a fault too: an id that is no reverse
# DNS name, a screenshot nobody serves.
! grep -E '^[EWIP]: ' "$work/appstream.log" >/dev/null || fail "the AppStream metainfo is not clean"

echo "== the manual pages"
# manual_page PAGE WORDS...: the page reads without a fault of groff's and
# tells of each word.
manual_page() {
  local page=$1
  shift
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.log" ||
    fail "man failed on ${page#"$dest"}: $(cat "$work/man.log")"
  [ ! -s "$work/man.log" ] || fail "${page#"$dest"} has faults: $(cat "$work/man.log")"
  for word in "$@"; do
    grep -qF -- "$word" "$work/man.txt" || fail "${page#"$dest"} does not tell of $word"
  done
}
manual_page "$usr/share/man/man1/kestrum.1.gz" SYNOPSIS -batch "EXIT STATUS" KESTRUM_TAVIK_LANG FILES "SEE ALSO" \
  /usr/share/kestrum/manuals /usr/share/doc/kestrum/ /etc/kestrum/config.stxxl /usr/lib/kestrum/config.stxxl \
  /usr/share/common-licenses/GPL-3
# The German page is the English one's translation: the same sections, in German.
manual_page "$usr/share/man/de/man1/kestrum.1.gz" ÜBERSICHT BESCHREIBUNG OPTIONEN STAPELBETRIEB RÜCKGABEWERT \
  UMGEBUNGSVARIABLEN DATEIEN "SIEHE AUCH" "kestrum DATEI -batch" /usr/share/kestrum/manuals /etc/kestrum/config.stxxl \
  /usr/lib/kestrum/config.stxxl /usr/share/common-licenses/GPL-3
for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  ! grep -qx "$section" "$work/man.txt" || fail "the German manual page has the English heading $section"
done
[ "$(grep -c '^[A-ZÄÖÜ]' "$work/man.txt")" = "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l \
  "$usr/share/man/man1/kestrum.1.gz" | grep -c '^[A-Z]')" ] || fail "the German manual page has other sections"

echo "== file types"
# Only the installed tree's database: a copy of the type installed on this
# machine cannot stand in for it.
XDG_DATA_DIRS="$usr/share" update-mime-database "$usr/share/mime"
cp "$data/demo/inrush.hxqo" "$work/named.hxqo"
cp "$data/demo/inrush.hxqo" "$work/older.HXQ"
cp "$data/demo/inrush.hxqo" "$work/no-extension"
printf 'Fichero HXQ V 3.0' >"$work/older-format.dat"
types=$(XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$work/data" "$probe" "$work/named.hxqo" \
  "$work/older.HXQ" "$work/no-extension" "$work/older-format.dat")
echo "$types"
[ "$(sort -u <<<"$types")" = application/x-kestrum-measurement ] || fail "the measurement files' type is not known"

echo "== the command line under a German locale"
# --help and --version need no display and read the catalogue the installed
# program keeps under share/kestrum.
first=$(cd "$work" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u KESTRUM_TAVIK_LANG LANG=de_DE.UTF-8 \
  "$usr/bin/kestrum" --help | head -1)
[ "$first" = "Aufruf: kestrum [DATEI]" ] || fail "--help under a German locale begins: $first"

echo "== the installed program in batch mode"
mkdir -p "$work/data" "$work/tmp" "$work/home"
cp "$data/demo/monitor.hxqo" "$work/data/"
out=$(cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" "$usr/bin/kestrum" "$work/data/monitor.hxqo" -batch) ||
  fail "batch run: exit $?"
echo "$out"
grep -qF "Sucess!! : Saving file '$work/data/monitor.hxqo' passed!" <<<"$out" || fail "batch run: no saving line"
cmp -s "$work/data/monitor.hxqo" "$work/data/monitor_test.hxqo" || fail "batch run: the copy differs"
left=$(ls -A "$work/tmp")
[ -z "$left" ] || fail "batch run left in TMPDIR: $left"

echo "== a measurement file without its extension, in batch mode"
mkdir -p "$work/plain"
cp "$data/demo/inrush.hxqo" "$work/plain/inrush"
out=$(cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" "$usr/bin/kestrum" "$work/plain/inrush" -batch) ||
  fail "batch run of a file without its extension: exit $?: $out"
grep -qF "Sucess!! : Saving file '$work/plain/inrush' passed!" <<<"$out" ||
  fail "batch run of a file without its extension: $out"

echo "== Help in the installed program"
# The desktop's opener stands in: it notes the file it is handed and ends as
# xdg-open does, 0 when a viewer showed the file, 3 when no program on the
# system shows its type.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
printf '%s\n' "$1" >>"$KESTRUM_OPENED"
printf 'LANGUAGE=%s\n' "${LANGUAGE-unset}" >"$KESTRUM_OPENED.env"
exit "${KESTRUM_OPENER_EXIT:-0}"
OPENER
chmod +x "$work/bin/xdg-open"
# help ITEM LANGUAGE OPENER_EXIT: the probe's lines, and the files opened in
# $work/opened. HELP_PATH, when set, is the whole PATH (one without the
# opener).
timeout=$(command -v timeout)
help() {
  rm -f "$work/opened" "$work/opened.env" "$work/probe.txt"
  (cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u LC_ALL -u LC_MESSAGES -u LANG \
    -u LANGUAGE QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" \
    KESTRUM_NO_SPLASH=1 KESTRUM_TAVIK_LANG="$2" PATH="${HELP_PATH:-$work/bin:$PATH}" KESTRUM_OPENED="$work/opened" \
    KESTRUM_OPENER_EXIT="$3" QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=kestrumhelpprobe \
    KESTRUM_PROBE_ACTION="$1" KESTRUM_PROBE_OUT="$work/probe.txt" "$timeout" 60 "$usr/bin/kestrum") \
    >"$work/run.log" 2>&1 || fail "Help $1 ($2): the program ended with $?: $(cat "$work/run.log")"
  [ -f "$work/probe.txt" ] || fail "Help $1 ($2): the probe wrote nothing: $(cat "$work/run.log")"
  cat "$work/probe.txt"
}
# opened FILE: the opener was handed FILE alone.
opened() {
  [ "$(cat "$work/opened" 2>/dev/null)" = "$1" ] || fail "opened $(cat "$work/opened" 2>/dev/null) instead of $1"
}
german_readme=$data/Readme.txt
[ -f "$data/Readme-de.txt" ] && german_readme=$data/Readme-de.txt
help HelpContents de 0
grep -qx "menu &Hilfe" "$work/probe.txt" || fail "the installed program did not find its German catalogue"
grep -qx "no message" "$work/probe.txt" || fail "Help > Readme: a message although the readme was shown"
opened "$german_readme"
# The viewer gets the user's environment: not the LANGUAGE the program set
# for its own catalogue.
grep -qx "LANGUAGE=unset" "$work/opened.env" || fail "the opener got $(cat "$work/opened.env")"
# Without the desktop's opener, the message names what is missing.
mkdir -p "$work/no-opener"
HELP_PATH=$work/no-opener help HelpContents en 0
grep -qx "text The program that opens documents is not installed. This command installs it:" \
  "$work/probe.txt" || fail "Help without xdg-open: no message that the opener is missing"
grep -qx "sudo apt install xdg-utils" "$work/probe.txt" || fail "Help without xdg-open: no command that installs it"
help LicenseAgreement en 3
opened "$data/license/EULA_en.txt"
grep -qx "text No program to show text files is installed." "$work/probe.txt" ||
  fail "Help > License Agreement without a viewer: no message that no program shows text files"
grep -qF "$data/license/EULA_en.txt" "$work/probe.txt" || fail "the message does not name the licence's file"
if [ "$manuals" = --manuals ]; then
  help Manual1 de 0
  opened "$data/manuals/Kestrum-de.pdf"
  grep -qx "no message" "$work/probe.txt" || fail "Help > Manual: a message although the manual was shown"
  help Manual1 en 3
  opened "$data/manuals/Kestrum-en.pdf"
  grep -qx "title Manual" "$work/probe.txt" || fail "Help > Manual: the message is not titled with the item"
  grep -qx "text No program to show PDF files is installed." "$work/probe.txt" ||
    fail "Help > Manual without a viewer: no message that no program shows PDF files"
  grep -qF "$data/manuals/Kestrum-en.pdf" "$work/probe.txt" || fail "the message does not name the manual's file"
fi
# A system that leaves out the packages' documentation (slim images exclude
# /usr/share/doc and /usr/share/man): every Help item works as before, since
# its files are the program's data.
mv "$docs" "$docs.excluded"
mv "$usr/share/man" "$usr/share/man.excluded"
help HelpContents de 0
opened "$german_readme"
grep -qx "no message" "$work/probe.txt" || fail "Help > Readme without /usr/share/doc: $(cat "$work/probe.txt")"
help LicenseAgreement en 0
opened "$data/license/EULA_en.txt"
if [ "$manuals" = --manuals ]; then
  help Manual1 de 0
  opened "$data/manuals/Kestrum-de.pdf"
  grep -qx "no message" "$work/probe.txt" || fail "Help > Manual without /usr/share/doc: $(cat "$work/probe.txt")"
fi
mv "$docs.excluded" "$docs"
mv "$usr/share/man.excluded" "$usr/share/man"
# Without the program's licence text, the licence is the system's copy of it.
if [ -r /usr/share/common-licenses/GPL-3 ]; then
  mv "$data/license" "$data/license.excluded"
  help LicenseAgreement de 0
  opened /usr/share/common-licenses/GPL-3
  grep -qx "no message" "$work/probe.txt" || fail "Help > License Agreement without its text: $(cat "$work/probe.txt")"
  mv "$data/license.excluded" "$data/license"
fi
# Without the manuals, Help says what is not installed, and names the file
# of the user's language.
mv "$data/manuals" "$data/manuals.excluded"
help Manual1 en 0
[ ! -s "$work/opened" ] || fail "Help > Manual opened $(cat "$work/opened") without the manuals"
grep -qF "text The documentation is not installed on this system: $data/manuals/Kestrum-en.pdf is missing." \
  "$work/probe.txt" || fail "Help > Manual without the manuals: $(cat "$work/probe.txt")"
help Manual1 de 0
grep -qF "text Die Dokumentation ist auf diesem System nicht installiert: $data/manuals/Kestrum-de.pdf fehlt." \
  "$work/probe.txt" || fail "Help > Manual without the manuals, in German: $(cat "$work/probe.txt")"
mv "$data/manuals.excluded" "$data/manuals"
echo "install: ok"
