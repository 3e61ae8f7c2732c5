#!/usr/bin/env bash
# `cpack -G DEB` in the build folder as a Debian packager would check it: the
# package's name and version are the project's; its dependencies come from
# its binaries (dpkg-shlibdeps), and what the program runs without is only
# recommended or suggested; it holds the program, its link in /usr/bin, the
# desktop's files, a changelog, a machine-readable copyright file and a manual
# page; lintian finds no error, no warning and no information (its whole
# output is shown, pedantic notes and experimental tags too); every ELF file is hardened as
# dpkg-buildflags has it (hardening-check: position-independent, stack
# protector, _FORTIFY_SOURCE, relro, BIND_NOW). The version has a Debian
# revision; the configuration in /etc is a conffile; two packagings of the
# same build, under two umasks, give the same bytes, every date in them the
# last commit's, every folder 0755, and an Installed-Size that counts a link
# as a link; two renderings of each manual give the same bytes.
#   check_package.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}
# gzip here: xz, the package's own, takes most of a minute on a test machine.
# pack OUT [UMASK]: the package into the folder OUT, as a user packs it (no
# SOURCE_DATE_EPOCH of the caller's), under the umask UMASK (0022).
pack() {
  (cd "$build" && umask "${2:-0022}" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$1" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$1.log") || {
    cat "$1.log"
    fail "cpack failed"
  }
}
pack "$work/first"
deb=$work/first/kestrum_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/first")"
[[ $version =~ ^[0-9.]+-[0-9]+$ ]] || fail "the version $version has no Debian revision"

echo "== reproducible"
# Packed once more, a second later and under a umask that lets the group
# write: the same bytes; every file, archive member and compressed stream
# bears the time of the last commit, every folder is 0755 and every archive
# member 0644.
sleep 1
pack "$work/second" 0002
cmp "$deb" "$work/second/$(basename "$deb")" || fail "two packagings of the same build differ"
modes=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}')
[ -z "$modes" ] || fail "folders of other modes than 0755: $modes"
members=$(ar tv "$deb" | awk '$1 != "rw-r--r--" {print $1, $NF}')
[ -z "$members" ] || fail "archive members of other modes than 0644: $members"
# Installed-Size as dpkg counts it: each regular file rounded up to a KiB,
# each folder and each link one KiB (a link is not the file it leads to).
counted=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '
  $1 ~ /^-/ {kib += int(($3 + 1023) / 1024); next}
  {kib += 1}
  END {print kib}')
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$counted" ] ||
  fail "Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB, where the files take $counted KiB"
epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
if [ -n "$epoch" ]; then
  commit=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
  dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --utc | awk '{print $4" "substr($5,1,5)}' | sort -u)
  [ "$dates" = "$commit" ] || fail "the package's files bear other dates than the last commit's ($commit): $dates"
fi
echo "== the manuals, built twice"
# Each manual rendered once more as the build renders it, a second later:
# the same bytes as the build's (Qt stamps the clock's time as the PDF's
# creation date); a builder's SOURCE_DATE_EPOCH is that date.
sleep 1
while read -r command; do
  pdf=$(sed -n 's/.* --out \([^ ]*\) .*/\1/p' <<<"$command")
  [ -f "$pdf" ] || fail "no manual $pdf"
  again=$work/again-$(basename "$pdf")
  (eval "${command/ --out $pdf / --out $again }") >"$again.log" 2>&1 || {
    cat "$again.log"
    fail "rendering $(basename "$pdf") again failed"
  }
  cmp "$pdf" "$again" || fail "two builds of $(basename "$pdf") differ"
  (export SOURCE_DATE_EPOCH=86400 && eval "${command/ --out $pdf / --out $again }") >"$again.log" 2>&1 ||
    fail "rendering $(basename "$pdf") with SOURCE_DATE_EPOCH failed"
  grep -aq '/CreationDate (D:19700102000000Z)' "$again" ||
    fail "$(basename "$pdf") is not dated SOURCE_DATE_EPOCH: $(grep -ao '/CreationDate ([^)]*)' "$again")"
done < <(ninja -C "$build" -t commands manuals | grep -- 'render_manual .* --out ')

dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = kestrum ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6core6 libcurl4 libstxxl1v5 libc6; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
# The program starts, opens, converts and reports without these: the opener
# of the manuals and reports is recommended, a PDF viewer suggested; the
# desktop's caches are kept by their own packages' triggers.
for d in xdg-utils desktop-file-utils shared-mime-info fonts-dejavu-core; do
  ! grep -q "\b$d\b" <<<"$depends" || fail "Depends names $d, which the program runs without: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "xdg-utils, qt6-translations-l10n" ] || fail "Recommends: $recommends"
grep -q "\bpdf-viewer\b" <<<"$(dpkg-deb -f "$deb" Suggests)" || fail "Suggests no PDF viewer"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/lib/kestrum/kestrum ./usr/lib/kestrum/libs/libKestrumDB.so ./usr/share/kestrum/license/EULA_en.txt \
  ./usr/share/doc/kestrum/copyright ./usr/share/doc/kestrum/changelog.Debian.gz ./usr/share/man/man1/kestrum.1.gz \
  ./usr/share/man/de/man1/kestrum.1.gz ./etc/kestrum/config.stxxl \
  ./usr/share/kestrum/templates/Template-50160-default.rtf ./usr/share/applications/kestrum.desktop \
  ./usr/share/mime/packages/kestrum.xml ./usr/share/kestrum/demo/demo.hxqo; do
  grep -q " $f\$" <<<"$contents" || fail "not in the package: $f"
done
grep -q " ./usr/bin/kestrum -> ../lib/kestrum/kestrum\$" <<<"$contents" || fail "no link /usr/bin/kestrum"
# Help's documents are the program's data; the documentation folder links to them.
grep -q " ./usr/share/doc/kestrum/license/EULA_en.txt -> ../../../kestrum/license/EULA_en.txt\$" <<<"$contents" ||
  fail "no link to the licence in /usr/share/doc/kestrum"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/kestrum/config.stxxl ] ||
  fail "/etc/kestrum/config.stxxl is not the package's conffile"

root=$work/root
dpkg-deb -x "$deb" "$root"
docs=$root/usr/share/doc/kestrum
echo "== the changelog"
zcat "$docs/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's first entry is not of version $version"
echo "== the copyright file"
# Machine-readable: its header, the project's files paragraph with a notice
# (year and holder), a stand-alone paragraph for every licence a files
# paragraph names, and every GNU licence by reference to the system's copy.
python3 - "$docs/copyright" <<'CHECK' || fail "the copyright file is not in the machine-readable form"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [p for p in re.split(r"\n\s*\n", text.strip("\n"))]
def fields(p):
    out, key = {}, None
    for line in p.split("\n"):
        if line.startswith((" ", "\t")):
            if key is None:
                sys.exit(f"a continuation line without a field: {line!r}")
            out[key] += "\n" + line
        else:
            key, sep, value = line.partition(":")
            if not sep or not re.fullmatch(r"[A-Za-z][A-Za-z0-9-]*", key):
                sys.exit(f"not a field: {line!r}")
            out[key] = value.strip()
    return out
head, rest = fields(paragraphs[0]), [fields(p) for p in paragraphs[1:]]
if head.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    sys.exit("no Format field in the header")
files = [p for p in rest if "Files" in p]
licences = {p["License"].split("\n")[0].strip(): p for p in rest if "Files" not in p}
if not files or files[0]["Files"] != "*":
    sys.exit("the first files paragraph is not Files: *")
if not re.match(r"\d{4}(-\d{4})?,? \S", files[0].get("Copyright", "")):
    sys.exit("the program's files paragraph has no copyright notice (year and holder)")
for p in files:
    name = p.get("License", "").split("\n")[0].strip()
    if "\n" not in p.get("License", "") and name not in licences:
        sys.exit(f"no stand-alone paragraph for the licence {name}")
for name, p in licences.items():
    body = p["License"].split("\n", 1)[1] if "\n" in p["License"] else ""
    if not body.strip():
        sys.exit(f"the licence {name} has no text")
    gnu = re.match(r"(L?GPL)-([0-9.]+)", name)
    if gnu and f"/usr/share/common-licenses/{gnu.group(1)}-{gnu.group(2)}" not in body:
        sys.exit(f"the licence {name} does not refer to /usr/share/common-licenses")
print(f"copyright: {len(files)} files paragraph(s), licences {', '.join(licences)}")
CHECK

echo "== hardening-check"
# Control-flow protection is no flag of dpkg-buildflags on Debian 12. A file
# whose every fortifiable call has a size the compiler proved safe calls the
# plain functions only, and hardening-check then finds "only unprotected
# functions": for such a file, every compile of its target in this build
# tells that _FORTIFY_SOURCE was on.
hardened=0
while read -r elf; do
  if hardening-check --nocfprotection "$elf" >"$work/hardening.txt"; then
    cat "$work/hardening.txt"
    continue
  fi
  cat "$work/hardening.txt"
  others=$(grep -E '^ [^:]+: no,' "$work/hardening.txt" | grep -v '(ignored)$' |
    grep -vx ' Fortify Source functions: no, only unprotected functions found!' || true)
  name=$(basename "$elf" .so)
  target=${name#lib}
  compiles=$(ninja -C "$build" -t commands "$target" | grep -E ' -c ' || true)
  if [ -z "$others" ] && [ -n "$compiles" ] && ! grep -v -- '-D_FORTIFY_SOURCE=2' <<<"$compiles" >/dev/null; then
    echo "   (all $(wc -l <<<"$compiles") compiles of $target had -D_FORTIFY_SOURCE=2: its calls need no check)"
  else
    hardened=1
  fi
done < <(find "$root" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' _ {} \; -print | sort)
[ "$hardened" = 0 ] || fail "an ELF file is not hardened"

echo "== lintian"
# The whole output, down to the pedantic notes and the experimental tags; an
# error, a warning, an information or an experimental tag fails (a false one is
# overridden in dist/kestrum.lintian-overrides, with the reason; an override
# nothing uses is an information too). lintian's own --fail-on counts the
# overridden tags as well, so its lines are read instead.
lintian --display-level ">=pedantic" --display-experimental --show-overrides --fail-on error,warning "$deb" 2>&1 |
  tee "$work/lintian.log" || fail "lintian found an error or a warning"
# lintian reads the words of a binary from every byte of it, machine code
# too: a few bytes of an instruction, or a text the compiler split into
# immediates, spell a "word" that changes with each build ("wTH", "tage").
# Such a word is no text of the program: a misspelling counts only where it
# stands as a word in the file's data, where the program's texts are.
python3 - "$work/lintian.log" "$root" >"$work/lintian.told" <<'WORDS'
import re, subprocess, sys, tempfile, os
log, root = sys.argv[1], sys.argv[2]
spelling = re.compile(r"^I: \S+: spelling-error-in-binary (\S+) \S+ \[([^\]]+)\]$")
data = {}
def data_of(path):
    if path not in data:
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "data")
            subprocess.run(["objcopy", "-O", "binary", "--only-section=.rodata", "--only-section=.data",
                            os.path.join(root, path), out], check=True)
            data[path] = open(out, "rb").read()
    return data[path]
for line in open(log, encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if not re.match(r"^[EWIX]: ", line):
        continue
    m = spelling.match(line)
    if m and not re.search(rb"(?<![A-Za-z])" + re.escape(m.group(1).encode()) + rb"(?![A-Za-z])", data_of(m.group(2))):
        print(f"(machine code, no text: {m.group(1)} in {m.group(2)})", file=sys.stderr)
        continue
    print(line)
WORDS
[ ! -s "$work/lintian.told" ] || fail "lintian told what no override explains: $(cat "$work/lintian.told")"
echo "package: ok"
