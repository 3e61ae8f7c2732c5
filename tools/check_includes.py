#!/usr/bin/env python3
"""Checks that every folder includes only from the folders its row of the layer
map names. The map is the table under "## The layer map" in HACKING.md, so the
page a person reads and the rule the check applies are one. Prints each
include that points the wrong way, and fails with a message of its own when the
map cannot be read or a folder of app/, lib/ or include/ has no row in it.

Usage: check_includes.py [root]       exit status 1 when one is found
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP_FILE = "HACKING.md"
MAP_HEADING = "## The layer map"
# The folders whose sources the check reads; a room outside them (tools/,
# tests/, ...) may include anything or holds no code.
CHECKED_TOPS = ("app", "lib", "include")
# include/kestrum is the public include folder: its files are included as
# "kestrum/...", so the map's `include/kestrum` is the target "kestrum".
PUBLIC = "include/kestrum"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CODE = re.compile(r"`([^`]+)`")


class MapError(Exception):
    pass


def table_rows(lines, start):
    """The cells of the first table after line start, its header left out."""
    rows = []
    i = start
    while i < len(lines) and not lines[i].startswith("|"):
        if lines[i].startswith("## "):
            return rows
        i += 1
    for line in lines[i:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        rows.append((cells, line))
    return rows[2:] if len(rows) >= 2 and set(rows[1][0][0]) <= set("-: ") else []


def target_name(folder):
    return "kestrum" if folder == PUBLIC else folder


def read_map(root):
    """Folder -> the include targets its files may use (their own always).
    Rows of rooms outside CHECKED_TOPS are left out."""
    path = os.path.join(root, MAP_FILE)
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise MapError(f"{path}: cannot be read ({e.strerror})")
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == MAP_HEADING)
    except StopIteration:
        raise MapError(f'{path}: no heading "{MAP_HEADING}" holds the layer map')
    rows = table_rows(lines, start + 1)
    if not rows:
        raise MapError(f'{path}: no table with a header row follows "{MAP_HEADING}"')

    named = {}  # folder -> (the folders it names, whether "and below" reaches down from the last)
    for cells, line in rows:
        if len(cells) != 3:
            raise MapError(f"{path}: a row of the layer map has {len(cells)} cells, not 3: {line}")
        folders = CODE.findall(cells[0])
        if len(folders) != 1:
            raise MapError(f"{path}: a row of the layer map names no single room in `backticks`: {line}")
        folder = folders[0].strip("/")
        if folder in named:
            raise MapError(f"{path}: the layer map has two rows for {folder}")
        rule = cells[2]
        if not folder.startswith(tuple(t + "/" for t in CHECKED_TOPS)):
            named[folder] = None
            continue
        if rule == "nothing of ours":
            named[folder] = ([], False)
            continue
        names = CODE.findall(rule)
        if not names:
            raise MapError(f'{path}: the row of {folder} names no folder it may include: "{rule}"')
        below = rule.endswith("and below")
        targets = []
        for name in names:
            name = name.strip()
            if name.endswith("/") and rule.startswith("any "):
                targets.append(name + "*")
            else:
                targets.append(name.strip("/"))
        named[folder] = (targets, below)

    for folder, entry in named.items():
        if entry is None:
            continue
        for t in entry[0]:
            if not t.endswith("/*") and t not in named:
                raise MapError(f"{path}: the row of {folder} names {t}, which has no row in the layer map")

    resolved = {}

    def reach(folder, seen):
        if folder in resolved:
            return resolved[folder]
        if folder in seen:
            raise MapError(f"{path}: the layer map's \"and below\" goes round through {folder}")
        targets, below = named[folder]
        out = set(targets)
        if below:
            out |= reach(targets[-1], seen | {folder})
        resolved[folder] = out
        return out

    below = {}
    for folder, entry in named.items():
        if entry is not None:
            below[folder] = sorted(target_name(t) for t in reach(folder, set()))
    return below


def folder_of(below, rel):
    best = None
    for folder in below:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def target_of(below, include):
    if include.startswith("kestrum/"):
        return "kestrum"
    for folder in sorted(below, key=len, reverse=True):
        if include.startswith(folder + "/"):
            return folder
    return None  # a file of the folder itself, a generated file, or outside the layers


def allowed(below, folder, target):
    if target is None or target == folder or (target == "kestrum" and folder == PUBLIC):
        return True
    for rule in below[folder]:
        if rule == target or (rule.endswith("/*") and target.startswith(rule[:-1])):
            return True
    return False


def main():
    try:
        below = read_map(ROOT)
    except MapError as e:
        print(f"{e}\nThe layer map in {MAP_FILE} is what this check reads; mend it there.")
        return 1
    bad = 0
    without_row = set()
    for top in CHECKED_TOPS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), ROOT)
                layer = folder_of(below, rel)
                if layer is None:
                    without_row.add(os.path.dirname(rel))
                    continue
                text = open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace").read()
                for m in INCLUDE.finditer(text):
                    target = target_of(below, m.group(1))
                    if not allowed(below, layer, target):
                        line = text.count("\n", 0, m.start()) + 1
                        print(f"{rel}:{line}: {layer} includes {m.group(1)} ({target} is not below it)")
                        bad += 1
    for folder in sorted(without_row):
        print(f"{folder}: no row of the layer map in {MAP_FILE} holds this folder; give its room a row")
        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
