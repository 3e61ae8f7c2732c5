#!/usr/bin/env python3
"""Writes license/THIRD-PARTY.txt: the libraries the program and its own
libraries are linked with (their ELF dependencies) and those compiled into
them (a header of each), found in the Debian packages that hold them, with
the licence of each from dist/third_party.tsv and its copyright lines from
the packages' copyright files. A linked library names the run-time package
that holds it (the package's notice, /usr/share/doc/PACKAGE/copyright, is on
every system that runs the program); a library only compiled in from the
headers of a package needed at build time has its notice and licence text
in the list itself. No version of the build machine's packages is written.

With --copyright, also writes the package's machine-readable copyright file:
the head given (the project's own paragraphs; "@THIRD_PARTY_LIST@" in it
becomes PATH, where the list is installed), then one stand-alone License
paragraph for each licence of the libraries used, whose Comment names what is
linked or compiled in under it and its copyright lines.

Usage: third_party.py --table TSV --version V --output FILE
                      [--copyright-head IN --copyright OUT --installed-as PATH]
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


def path_spellings(path):
    """path, where it leads, and each with and without /usr (merged /usr)."""
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        candidates.append(p[4:] if p.startswith("/usr/") else "/usr" + p)
    return list(dict.fromkeys(candidates))


def owning_packages(paths):
    """path -> the Debian package that holds it (None when none does), asked of
    dpkg once for all the paths: each question reads every package's file list."""
    spellings = {path: path_spellings(path) for path in paths}
    asked = sorted({p for ps in spellings.values() for p in ps})
    owner = {}
    if asked:
        r = subprocess.run(["dpkg-query", "-S"] + asked, capture_output=True, text=True)
        for line in r.stdout.splitlines():
            if line.startswith(("diversion by", "local diversion")) or ": " not in line:
                continue
            packages, found = line.split(": ", 1)
            owner.setdefault(found.strip(), packages.split(",")[0].split(":")[0].strip())
    return {path: next((owner[p] for p in ps if p in owner), None) for path, ps in spellings.items()}


_sources = {}


def source_package(package):
    if package not in _sources:
        _sources[package] = run(["dpkg-query", "-W", "-f", "${source:Package}", package]).strip()
    return _sources[package]


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            source, name, licence, short, site, text = line.rstrip("\n").split("\t")
            rows[source] = {"name": name, "licence": licence, "short": short, "site": site, "text": text}
    return rows


def copyright_file(package):
    path = f"/usr/share/doc/{package}/copyright"
    try:
        return open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return None


def copyright_lines(package):
    """The copyright lines of a package's notice: in a machine-readable file
    the Copyright field of its "Files: *" paragraph, else the first paragraph
    that holds a "Copyright (C)" statement, from that word on; each line
    starts with "Copyright"."""
    text = copyright_file(package)
    if text is None:
        return []
    if text.startswith("Format:"):
        for paragraph in re.split(r"\n\s*\n", text):
            lines = paragraph.split("\n")
            if "Files: *" not in (" ".join(l.split()) for l in lines):
                continue
            field = []
            for i, line in enumerate(lines):
                if line.startswith("Copyright:"):
                    field.append(line[len("Copyright:"):].strip())
                    for follow in lines[i + 1:]:
                        if not follow.startswith((" ", "\t")):
                            break
                        field.append(follow.strip())
                    break
            return ["Copyright " + l for l in field if l and l != "."]
        return []
    for paragraph in re.split(r"\n\s*\n", text):
        m = re.search(r"\bCopyright\s*\([Cc]\)", paragraph)
        if m:
            return [" ".join(paragraph[m.start():].split())]
    return []


def copyright_licence(package, licence_name):
    """The text under a License field of the package's copyright file that
    names licence_name and carries the text (its indented lines)."""
    text = copyright_file(package)
    if text is None:
        return None
    lines = text.split("\n")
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


def licence_text(entry):
    """The licence's text of an entry: a reference to the system's copy of a
    GNU licence (kind "gnu"), or the text out of a copyright file of its
    packages (kind "copyright"); None when that file has no such text."""
    kind, _, ref = entry["row"]["text"].partition(":")
    if kind == "gnu":
        return ("gnu", ref)
    for package in sorted(entry["notices"]) + sorted(entry["packages"]):
        body = copyright_licence(package, ref)
        if body:
            return ("text", body)
    return None


# The GNU licences of /usr/share/common-licenses by their file names.
GNU_LICENCES = {
    "GPL-3": "GNU General Public License, version 3",
    "LGPL-3": "GNU Lesser General Public License, version 3",
    "LGPL-2.1": "GNU Lesser General Public License, version 2.1",
}


def wrapped(line, indent="", width=79):
    """A long line wrapped at width, its continuation lines indented."""
    return textwrap.fill(line, width=width, subsequent_indent=indent, break_long_words=False,
                         break_on_hyphens=False)


def indented(text):
    """A DEP-5 field's continuation lines: each indented, a blank line as "."."""
    return "\n".join(" " + line if line.strip() else " ." for line in text.rstrip().split("\n"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--output", required=True)
    ap.add_argument("--copyright-head")
    ap.add_argument("--copyright")
    ap.add_argument("--installed-as", default="/usr/share/doc/kestrum/license/THIRD-PARTY.txt")
    ap.add_argument("--compiled-in", action="append", default=[])
    ap.add_argument("binaries", nargs="+")
    a = ap.parse_args()

    table = read_table(a.table)
    uses = {}  # source package -> {"linked": set, "compiled": set, "packages": set, "notices": set}
    missing = []

    noted = []  # (path, what, kind)
    ldconfig = library_paths()
    for binary in a.binaries:
        for soname in needed_libraries(binary):
            path = ldconfig.get(soname)
            if path is None:
                missing.append(f"{soname} (needed by {os.path.basename(binary)}): not in the loader's cache")
                continue
            noted.append((os.path.abspath(path), soname, "linked"))
    for header in a.compiled_in:
        noted.append((os.path.abspath(header),
                      os.path.relpath(header, "/usr/include") if header.startswith("/usr/include/") else header,
                      "compiled"))

    owners = owning_packages([path for path, _, _ in noted])
    for path, what, kind in noted:
        package = owners[path]
        if package is None:
            missing.append(f"{what} ({path}): in no Debian package")
            continue
        source = source_package(package)
        entry = uses.setdefault(source, {"linked": set(), "compiled": set(), "packages": set(), "notices": set()})
        entry[kind].add(what)
        # The package of a linked library is on every system that runs the
        # program; a package only compiled from is the build machine's.
        entry["notices" if kind == "linked" else "packages"].add(package)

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
        e = entries.setdefault(row["name"], {"row": row, "linked": set(), "compiled": set(), "packages": set(),
                                             "notices": set()})
        for key in ("linked", "compiled", "packages", "notices"):
            e[key] |= use[key]
    for e in entries.values():
        # The copyright lines of the run-time packages, else of those the
        # headers came from.
        lines = []
        for package in sorted(e["notices"] or e["packages"]):
            for line in copyright_lines(package):
                if line not in lines:
                    lines.append(line)
        if not lines:
            print(f"third_party.py: no copyright line in the copyright files of "
                  f"{', '.join(sorted(e['notices'] or e['packages']))}", file=sys.stderr)
            return 1
        e["copyright"] = lines
        e["text"] = licence_text(e)
        if e["text"] is None:
            print(f"third_party.py: no text of the licence {e['row']['text']} in the copyright files of "
                  f"{', '.join(sorted(e['notices'] | e['packages']))}", file=sys.stderr)
            return 1
    used = [name for name in order if name in entries]

    title = f"Libraries that Kestrum {a.version} uses"
    out = [title, "=" * len(title), "",
           "Kestrum is free software under the GNU General Public License, version 3",
           "or later (EULA_en.txt beside this file). It uses the libraries below, each",
           "under its own licence. The build writes this list from the libraries that",
           "the program and its own libraries (libs/) are linked with, and those whose",
           "code is compiled into them. The notice of a linked library is in the",
           "copyright file of its package, which every system that runs the program",
           "has; that of a library only compiled in is below.", ""]
    texts = {}
    for name in used:
        e = entries[name]
        row = e["row"]
        out.append(name)
        out.append("  Licence:   " + row["licence"])
        out.append("  Web site:  " + row["site"])
        if e["linked"]:
            out.append("  Linked:    " + ", ".join(sorted(e["linked"])))
        if e["compiled"]:
            out.append("  Compiled in from its headers (" + ", ".join(sorted(e["compiled"])) + ")")
        out.extend(wrapped("  " + line, "    ") for line in e["copyright"])
        if e["notices"]:
            out.append(wrapped("  Notices:   " + ", ".join(f"/usr/share/doc/{p}/copyright"
                                                            for p in sorted(e["notices"])), " " * 13))
        else:
            out.append("  Notice:    above (no package of it is needed to run the program)")
        kind, body = e["text"]
        if kind == "gnu":
            out.append(f"  Text:      /usr/share/common-licenses/{body}, https://www.gnu.org/licenses/")
        else:
            text = texts.setdefault(row["licence"], {"body": body, "copyright": []})
            text["copyright"] += [line for line in e["copyright"] if line not in text["copyright"]]
            out.append("  Text:      below")
        out.append("")
    # Each licence's text under the copyright lines it speaks of.
    for licence, text in texts.items():
        out.append(licence)
        out.append("-" * len(licence))
        out.extend(wrapped(line, "  ") for line in text["copyright"])
        out.append("")
        out.append(text["body"].rstrip())
        out.append("")
    write(a.output, "\n".join(out))

    if a.copyright:
        head = open(a.copyright_head, encoding="utf-8").read().replace("@THIRD_PARTY_LIST@", a.installed_as).rstrip()
        paragraphs = [head]
        by_licence = {}
        for name in used:
            by_licence.setdefault(entries[name]["row"]["short"], []).append(entries[name])
        for short, group in by_licence.items():
            kind, body = group[0]["text"]
            if kind == "gnu":
                body = wrapped(f"On Debian systems, the complete text of the {GNU_LICENCES.get(body, body)} is "
                               f"in /usr/share/common-licenses/{body}.", width=78)
                if " with " in short:
                    body += "\n" + wrapped("The exception's text is in the notices named below.", width=78)
            comment = []
            for e in group:
                how = []
                if e["linked"]:
                    how.append("linked (" + ", ".join(sorted(e["linked"])) + ")")
                if e["compiled"]:
                    how.append("compiled in from its headers")
                where = ("notices " + ", ".join(f"/usr/share/doc/{p}/copyright" for p in sorted(e["notices"]))
                         if e["notices"] else "notice in " + a.installed_as)
                comment.append(wrapped(f"{e['row']['name']}: {' and '.join(how)}; {where}.", width=78))
                comment.extend(wrapped("  " + line, "    ", width=78) for line in e["copyright"])
            paragraphs.append(f"License: {short}\n{indented(body)}\nComment: The libraries under this licence"
                              f" that the binaries use:\n{indented(chr(10).join(comment))}")
        write(a.copyright, "\n\n".join(paragraphs) + "\n")
    return 0


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    sys.exit(main())
