#!/usr/bin/env python3
"""Writes license/THIRD-PARTY.txt: the libraries the program and its own
libraries are linked with (their ELF dependencies) and those compiled into
them (a header of each), found in the Debian packages that hold them, with
the licence of each from dist/third_party.tsv.

Usage: third_party.py --table TSV --version V --output FILE
                      [--compiled-in HEADER]... BINARY...

Fails (exit 1) when a library comes from a package that the table does not
name: a new dependency needs its licence written down first.
"""
import argparse
import os
import re
import subprocess
import sys
import textwrap


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def needed_libraries(binary):
    out = run(["readelf", "-d", "--wide", binary])
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def library_paths():
    """soname -> path, for this machine's architecture, from the loader's cache."""
    tag = {"x86_64": "x86-64", "aarch64": "AArch64"}.get(os.uname().machine, "")
    paths = {}
    for line in run(["/sbin/ldconfig", "-p"]).splitlines():
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)", line)
        if m and tag in m.group(2):
            paths.setdefault(m.group(1), m.group(3))
    return paths


def owning_package(path):
    """The Debian package that holds path (merged /usr: either spelling)."""
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        if p.startswith("/usr/"):
            candidates.append(p[4:])
        else:
            candidates.append("/usr" + p)
    for p in candidates:
        r = subprocess.run(["dpkg-query", "-S", p], capture_output=True, text=True)
        if r.returncode == 0:
            return r.stdout.split(":", 1)[0].strip()
    return None


def package_facts(package):
    out = run(["dpkg-query", "-W", "-f", "${source:Package}\t${Version}", package])
    source, version = out.split("\t")
    return source, version


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            source, name, licence, site, text = line.rstrip("\n").split("\t")
            rows[source] = {"name": name, "licence": licence, "site": site, "text": text}
    return rows


def copyright_licence(package, licence_name):
    """The text under a License field of the package's copyright file that
    names licence_name and carries the text (its indented lines)."""
    path = f"/usr/share/doc/{package}/copyright"
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        return None
    for i, line in enumerate(lines):
        if " ".join(line.split()) != "License: " + licence_name:
            continue
        body = []
        for follow in lines[i + 1:]:
            if not follow.startswith((" ", "\t")):
                break
            body.append("" if follow.strip() == "." else follow)
        if body:
            return textwrap.dedent("\n".join(body))
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--output", required=True)
    ap.add_argument("--compiled-in", action="append", default=[])
    ap.add_argument("binaries", nargs="+")
    a = ap.parse_args()

    table = read_table(a.table)
    uses = {}  # source package -> {"linked": set, "compiled": set, "packages": {pkg: version}}
    missing = []

    def note(path, what, kind):
        path = os.path.abspath(path)
        package = owning_package(path)
        if package is None:
            missing.append(f"{what} ({path}): in no Debian package")
            return
        source, version = package_facts(package)
        entry = uses.setdefault(source, {"linked": set(), "compiled": set(), "packages": {}})
        entry[kind].add(what)
        entry["packages"][package] = version

    ldconfig = library_paths()
    for binary in a.binaries:
        for soname in needed_libraries(binary):
            path = ldconfig.get(soname)
            if path is None:
                missing.append(f"{soname} (needed by {os.path.basename(binary)}): not in the loader's cache")
                continue
            note(path, soname, "linked")
    for header in a.compiled_in:
        note(header, os.path.relpath(header, "/usr/include") if header.startswith("/usr/include/") else header,
             "compiled")

    for source in sorted(uses):
        if source not in table:
            what = ", ".join(sorted(uses[source]["linked"] | uses[source]["compiled"]))
            missing.append(f"{what}: from the source package {source}, which {a.table} does not name")
    if missing:
        for m in missing:
            print("third_party.py: " + m, file=sys.stderr)
        return 1

    # One entry per library name, in the table's order.
    order = list(dict.fromkeys(row["name"] for row in table.values()))
    entries = {}
    for source, use in uses.items():
        row = table[source]
        e = entries.setdefault(row["name"], {"row": row, "linked": set(), "compiled": set(), "packages": {}})
        e["linked"] |= use["linked"]
        e["compiled"] |= use["compiled"]
        e["packages"].update(use["packages"])

    title = f"Libraries that Kestrum {a.version} uses"
    out = [title, "=" * len(title), "",
           "Kestrum is free software under the GNU General Public License, version 3",
           "or later (EULA_en.txt beside this file). It uses the libraries below, each",
           "under its own licence. The build writes this list from the libraries that",
           "the program and its own libraries (libs/) are linked with, and those whose",
           "code is compiled into them.", ""]
    texts = {}
    for name in order:
        if name not in entries:
            continue
        e = entries[name]
        row = e["row"]
        out.append(name)
        out.append("  Licence:  " + row["licence"])
        out.append("  Web site: " + row["site"])
        if e["linked"]:
            out.append("  Linked:   " + ", ".join(sorted(e["linked"])))
        if e["compiled"]:
            out.append("  Compiled in from its headers (" + ", ".join(sorted(e["compiled"])) + ")")
        out.append("  Debian:   " + ", ".join(f"{p} {v}" for p, v in sorted(e["packages"].items())))
        out.append("  Notices:  " + ", ".join(f"/usr/share/doc/{p}/copyright" for p in sorted(e["packages"])))
        kind, _, ref = row["text"].partition(":")
        if kind == "gnu":
            out.append(f"  Text:     /usr/share/common-licenses/{ref} on Debian, https://www.gnu.org/licenses/")
        elif kind == "copyright":
            for package in sorted(e["packages"]):
                body = copyright_licence(package, ref)
                if body:
                    texts.setdefault(row["licence"], body)
                    break
            else:
                print(f"third_party.py: no text of the licence {ref} in the copyright files of "
                      f"{', '.join(sorted(e['packages']))}", file=sys.stderr)
                return 1
            out.append("  Text:     below")
        out.append("")
    for licence, body in texts.items():
        out.append(licence)
        out.append("-" * len(licence))
        out.append(body.rstrip())
        out.append("")

    os.makedirs(os.path.dirname(os.path.abspath(a.output)), exist_ok=True)
    with open(a.output + ".part", "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    os.replace(a.output + ".part", a.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
