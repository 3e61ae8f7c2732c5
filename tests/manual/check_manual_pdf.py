#!/usr/bin/env python3
"""Checks a rendered manual as a reader would use it: every page carries its
number ("... N ... of ... TOTAL" on its last line), and every entry of the
table of contents names the page on which its heading stands.

  check_manual_pdf.py PDF...
  check_manual_pdf.py --render RENDER_MANUAL FOLDER
      renders a small manual of its own (three chapters, enough text to
      turn pages, a picture) and checks it; a picture the source names and
      the folder lacks must fail the render.
"""
import os
import re
import struct
import subprocess
import sys
import zlib


def text(pdf, first=None, last=None):
    args = ["pdftotext", "-layout"]
    if first:
        args += ["-f", str(first), "-l", str(last or first)]
    return subprocess.run(args + [pdf, "-"], check=True, capture_output=True, text=True).stdout


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def squeeze(s):
    return re.sub(r"\s+", " ", s).strip()


def check(pdf):
    faults = []
    total = pages(pdf)
    page_texts = [text(pdf, p) for p in range(1, total + 1)]
    for p, t in enumerate(page_texts, 1):
        lines = [l for l in t.splitlines() if l.strip()]
        if not lines or not re.search(r"\b%d\b.*\b%d\b" % (p, total), lines[-1]):
            faults.append("page %d: no page number on its last line (%r)" % (p, lines[-1] if lines else ""))
    entries = []
    for p in range(2, total + 1):
        found = False
        for line in page_texts[p - 1].splitlines():
            m = re.match(r"^\s*(\d+(?:\.\d+)?)\s+(\S.*?)\s{2,}(\d+)\s*$", line)
            if m:
                entries.append((m.group(1), m.group(2), int(m.group(3))))
                found = True
        if not found and entries:
            break  # past the table of contents
    if not entries:
        faults.append("no table of contents")
    for number, title, page in entries:
        if not 1 <= page <= total:
            faults.append("contents: %s %s on page %d of %d" % (number, title, page, total))
            continue
        if (number + " " + squeeze(title)) not in squeeze(page_texts[page - 1]):
            faults.append("contents: %s %s says page %d, which does not show it" % (number, title, page))
    faults += layout_faults(pdf, total, page_texts)
    for f in faults:
        print("%s: %s" % (pdf, f), file=sys.stderr)
    print("%s: %d pages, %d entries of contents" % (pdf, total, len(entries)))
    return not faults


# The page's top margin of the renderer (18 mm), in points.
TOP_MARGIN = 18 / 25.4 * 72


def words(pdf, page):
    """The words of a page with the top of each, in points from the page's top."""
    html = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    return [(float(y), w) for y, w in re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>', html)]


def layout_faults(pdf, total, page_texts):
    """A line of text above a page's body (a line of the page before, drawn
    again where the page clips it) and a heading that stands alone on its
    page (its text on the next one)."""
    faults = []
    for p in range(1, total + 1):
        above = [w for y, w in words(pdf, p) if y < TOP_MARGIN - 2]
        if above:
            faults.append("page %d: text above the page's top edge: %s" % (p, " ".join(above[:8])))
        lines = [l.strip() for l in page_texts[p - 1].splitlines() if l.strip()][:-1]  # the page number left out
        if len(lines) == 1 and re.match(r"^\d+(\.\d+)?\s+\S", lines[0]):
            faults.append("page %d: the heading %r stands alone" % (p, lines[0]))
    return faults


def png(path, width, height):
    rows = b"".join(b"\0" + bytes([(x * 7 + y * 3) % 256 for x in range(width) for _ in range(3)])
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# The test's tables, each (its number, its rows, whether its meanings take
# several lines): of one-line meanings, around the rows one page holds; of
# meanings three lines long (numbered from 100), around the rows one page
# holds of those, so that a long meaning meets a page's foot.
TABLES = [(n, n, False) for n in range(33, 43)] + [(100 + n, n, True) for n in range(11, 17)]
LONG_MEANING = " ".join(["a meaning long enough to take three lines of its column"] * 4)


def table_rows_kept(pdf):
    """No row of a table stands alone on a page, and a table that runs over a
    page's foot repeats its header row there."""
    total = pages(pdf)
    page_of = {}
    meaning_of = {}
    meaning_end_of = {}
    headers = {}
    for p in range(1, total + 1):
        t = text(pdf, p)
        for m in re.finditer(r"\bT(\d+) row (\d+)\b", t):
            page_of.setdefault((int(m.group(1)), int(m.group(2))), p)
        for m in re.finditer(r"\bM(\d+)\.(\d+),", t):
            meaning_of.setdefault((int(m.group(1)), int(m.group(2))), p)
        for m in re.finditer(r"\bE(\d+)\.(\d+)\.", t):
            meaning_end_of.setdefault((int(m.group(1)), int(m.group(2))), p)
        headers[p] = len(re.findall(r"\bTerm\s+Meaning\b", t))
    ok = True
    broken = 0
    for n, length, long in TABLES:
        rows = [page_of.get((n, i)) for i in range(1, length + 1)]
        if None in rows:
            print("table %d: a row is not in the PDF" % n, file=sys.stderr)
            ok = False
            continue
        # A row stands on two pages when its meaning begins, or a long one
        # ends, on another page than its term.
        split = [i for i in range(1, length + 1) if meaning_of.get((n, i)) != page_of.get((n, i)) or
                 (long and meaning_end_of.get((n, i)) != page_of.get((n, i)))]
        if split:
            print("table %d: row %d stands on two pages" % (n, split[0]), file=sys.stderr)
            ok = False
        for p in sorted(set(rows)):
            alone = rows.count(p) == 1
            if alone:
                print("table %d: one row alone on page %d" % (n, p), file=sys.stderr)
                ok = False
            if headers.get(p, 0) < 1:
                print("table %d: page %d shows its rows without the header" % (n, p), file=sys.stderr)
                ok = False
        broken += len(set(rows)) > 1
    if not broken:
        print("no table of the test runs over a page's foot", file=sys.stderr)
        ok = False
    return ok


def render(tool, folder):
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "wide.png"), 1200, 700)
    filler = " ".join(["Words enough to fill a page of the manual and to push the next heading on."] * 12)
    source = ["title: Test", "subtitle: A manual of its own", "version: 1", "picture: wide.png",
              "contents: Contents", "page: Page %1 of %2", ""]
    for chapter in ("Alpha", "Beta", "Gamma"):
        source += ["# %s chapter" % chapter, ""]
        for section in ("one", "two", "three"):
            source += ["## %s section %s" % (chapter, section), "", filler, "", filler, ""]
        source += ["![](wide.png)", "", "*A caption.*", ""]
    # A table right after a code block: its heading row on one line.
    source += ["```", "kestrum [FILE] [-batch]", "```", "", "| Argument | What it does |", "|---|---|",
               "| `FILE` | Opens the file |", ""]
    # Tables of every length around what a page holds, each starting a
    # chapter: one of them leaves its last row for the next page.
    for n, length, long in TABLES:
        source += ["# Table %d" % n, "", "| Term | Meaning |", "|---|---|"]
        if long:
            source += ["| T%d row %d | M%d.%d, %s E%d.%d. |" % (n, i, n, i, LONG_MEANING, n, i)
                       for i in range(1, length + 1)]
        else:
            source += ["| T%d row %d | M%d.%d, a meaning long enough to take a line. |" % (n, i, n, i)
                       for i in range(1, length + 1)]
        source += [""]
    md = os.path.join(folder, "manual.md")
    with open(md, "w") as f:
        f.write("\n".join(source))
    pdf = os.path.join(folder, "manual.pdf")
    subprocess.run([tool, "--source", md, "--pictures", folder, "--out", pdf], check=True)
    ok = check(pdf)
    if not any("Argument" in l and "What it does" in l for l in text(pdf).splitlines()):
        print("the heading row of a table after a code block is not on one line", file=sys.stderr)
        ok = False
    ok = table_rows_kept(pdf) and ok
    empty = os.path.join(folder, "none")
    os.makedirs(empty, exist_ok=True)
    missing = subprocess.run([tool, "--source", md, "--pictures", empty, "--out", os.path.join(folder, "x.pdf")],
                             capture_output=True, text=True)
    if missing.returncode == 0:
        print("a missing picture rendered without a fault", file=sys.stderr)
        ok = False
    return ok


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--render":
        return 0 if render(sys.argv[2], sys.argv[3]) else 1
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    ok = True
    for pdf in sys.argv[1:]:
        ok = check(pdf) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
