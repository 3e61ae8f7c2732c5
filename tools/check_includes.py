#!/usr/bin/env python3
"""Checks that every folder includes only from the folders below it (HACKING.md
draws the layers). Prints each include that points the wrong way.

Usage: check_includes.py [root]       exit status 1 when one is found
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Folder -> the folders its files may include from (their own always). The
# longest folder that holds a file decides. "kestrum" is the public include
# folder include/kestrum (what crosses a library boundary).
BELOW = {
    "include/kestrum": [],
    "app/platform": ["kestrum"],
    "lib/db": ["app/platform", "kestrum"],
    "lib/link": ["app/platform", "kestrum"],
    "app/model": ["app/platform", "kestrum"],
    "app/file": ["app/model", "app/platform", "kestrum"],
    "app/charts/kit": ["app/platform"],
    "app/charts": ["app/charts/kit", "app/file", "app/model", "app/platform", "kestrum"],
    "app/download/dialog": ["app/download", "app/charts/kit", "app/file", "app/model", "app/platform", "kestrum"],
    "app/download": ["app/file", "app/model", "app/platform", "kestrum"],
    "app/export": ["app/charts/kit", "app/file", "app/model", "app/platform", "kestrum"],
    "app/reports": ["app/charts", "app/charts/kit", "app/file", "app/model", "app/platform", "kestrum"],
    "app/view": ["app/charts", "app/charts/kit", "app/download", "app/export", "app/file", "app/model", "app/platform", "app/reports", "kestrum"],
    "app/pages/statistics": ["app/charts/kit", "app/model", "app/platform", "kestrum"],
    "app/pages": ["app/view", "app/pages/statistics", "app/charts", "app/charts/kit", "app/file", "app/model", "app/platform", "kestrum"],
    "app/prefs": ["app/charts", "app/charts/kit", "app/model", "app/platform", "kestrum"],
    "app/shell": ["app/*", "kestrum"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(rel):
    best = None
    for folder in BELOW:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def target_of(include):
    if include.startswith("kestrum/"):
        return "kestrum"
    for folder in sorted(BELOW, key=len, reverse=True):
        if include.startswith(folder + "/"):
            return folder
    return None  # a file of the folder itself, a generated file, or outside the layers


def allowed(folder, target):
    if target is None or target == folder or (target == "kestrum" and folder == "include/kestrum"):
        return True
    for rule in BELOW[folder]:
        if rule == target or (rule.endswith("/*") and target.startswith(rule[:-1])):
            return True
    return False


def main():
    bad = 0
    for top in ("app", "lib", "include"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), ROOT)
                layer = folder_of(rel)
                if layer is None:
                    continue
                text = open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace").read()
                for m in INCLUDE.finditer(text):
                    target = target_of(m.group(1))
                    if not allowed(layer, target):
                        line = text.count("\n", 0, m.start()) + 1
                        print(f"{rel}:{line}: {layer} includes {m.group(1)} ({target} is not below it)")
                        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
