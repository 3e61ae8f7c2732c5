#!/usr/bin/env python3
"""Finds type codes written as bare numbers or characters in the program and the
libraries. Behaviour by record kind is a column of the record-kind table
(app/model/record_kinds.tsv) and codes are named by its constants (code::Dip);
this check fails on anything that looks like a code spelled by hand.

Usage: check_type_codes.py [root]       exit status 1 when something is found

Looked at: app/, lib/db/ and include/ (.h, .cpp, .inc), not the table's own files; the
instrument link (lib/link) speaks the instrument's own codes and is not looked at.
Found: case labels of a switch on a code or type, comparisons of a code or type
with a number or character, code lists in braces, literal codes handed to the
functions that take one, and class codes given as numbers.
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = {"app/model/record_kinds.tsv", "app/model/record_kinds.inc", "app/model/record_kinds.h",
        "include/kestrum/stored_family_of_code.inc",
        # the instrument link's public headers: the instrument's own codes
        "include/kestrum/result_code.h", "include/kestrum/result_tags.h", "include/kestrum/zelvo_tavik.h"}
# Where record type codes are used; the instrument link speaks the instrument's own codes.
TOPS = ("app", "lib/db", "include")

# Names that hold a record's type code. Instrument types ('5'), file types and
# topologies are other things.
CODE_NAME = r"(?:\b(?:code|typeCode|type|first|rec\.type|r\.type|info\.typeCode)\b|\w*TypeCode\b|\w+\.type\b|\w+->type\b)"
NOT_CODE = re.compile(r"deviceType|DeviceType|fileType|tipo|Tipo|mimeType|portType|\bTYPE_")
LITERAL = r"(?:\b\d{1,3}\b|'(?:[^'\\]|\\.)')"

COMPARE = re.compile(rf"({CODE_NAME})\s*(?:==|!=|<=|>=|<|>)\s*({LITERAL})|({LITERAL})\s*(?:==|!=)\s*({CODE_NAME})")
TAKES_CODE = re.compile(r"\b(?:CountOfType|KindOf|RecordSize|FamilyOf|ClassName|VisitRecordClass|IsEventCode|"
                        r"IsEventRecordType|PayloadLayoutOf|DeleteRecordByType|NewRecordForFile|IsWritableRecordCode)"
                        rf"\(\s*(?:uint8_t\()?{LITERAL}")
CLASS_CODE = re.compile(r"kTypeCode\s*=\s*\d")
CODE_LIST = re.compile(r"(?:code|Code|type|Type)\w*\s*:\s*\{\s*\d{1,3}\s*(?:,\s*\d{1,3}\s*){2,}\}")
SWITCH = re.compile(r"switch\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*\{")
CASE = re.compile(rf"case\s+({LITERAL})\s*:")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def switch_findings(text):
    for m in SWITCH.finditer(text):
        subject = m.group(1)
        if not re.search(CODE_NAME, subject) or NOT_CODE.search(subject):
            continue
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i]
        for c in CASE.finditer(body):
            yield m.end() + c.start(), f"case {c.group(1)} in a switch on {subject.strip()}"


def findings(path, text):
    text = strip_comments(text)
    for pos, what in switch_findings(text):
        yield text.count("\n", 0, pos) + 1, what
    for n, line in enumerate(text.split("\n"), 1):
        for m in COMPARE.finditer(line):
            name = m.group(1) or m.group(4)
            if not NOT_CODE.search(line[max(0, m.start() - 20):m.end()]):
                yield n, f"{name} compared with {m.group(2) or m.group(3)}"
        for pattern, what in ((TAKES_CODE, "a literal code handed over"), (CLASS_CODE, "a class code as a number"),
                              (CODE_LIST, "a list of codes")):
            if pattern.search(line):
                yield n, what


def main():
    bad = 0
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, ROOT)
                if rel in SKIP:
                    continue
                for line, what in findings(rel, open(path, encoding="utf-8", errors="replace").read()):
                    print(f"{rel}:{line}: {what}")
                    bad += 1
    if bad:
        print(f"{bad} type codes spelled by hand: name them with the record-kind table's constants (code::...) "
              "or make the rule a column of app/model/record_kinds.tsv")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
