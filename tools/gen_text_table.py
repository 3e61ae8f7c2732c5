#!/usr/bin/env python3
"""Generates the main window's text table from app/model/texts/main_texts.list.

  gen_text_table.py [--list FILE] [--out DIR]   write text_ids.h and text_table_data.cpp
  gen_text_table.py --check                     fail when the committed files are stale
  gen_text_table.py --pot FILE                  write the gettext template

The English texts are the gettext message ids: one id per label and one per
memo line (empty lines are not translated).
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_LIST = os.path.join(ROOT, "app", "model", "texts", "main_texts.list")
DEFAULT_OUT = os.path.join(ROOT, "app", "model", "texts")
LABEL_COUNT = 636
MEMO_COUNT = 24
TYPE_CODES = 185
PARAMETER_COUNT = 168

QUOTED = r'"((?:[^"\\]|\\.)*)"'
LABEL_RE = re.compile(r'^- `([A-Za-z_][A-Za-z0-9_]*)` ' + QUOTED + r'(.*)$')
MEMO_RE = re.compile(r'^- `([A-Za-z_][A-Za-z0-9_]*)` \(memo, (\d+) lines?\): (.*)$')
MEMO_LINE_RE = re.compile(r'\s*(\d+) ' + QUOTED + r'[^;]*(?:;|$)')
ROW_RE = re.compile(r'^\| (\d+)-(\d+) \| (.*) \|$')
ITEM_RE = re.compile(r'^(\d+) (.*)$')


class ListError(Exception):
    pass


def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s) and s[i + 1] in '"\\':
            out.append(s[i + 1])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_expression(expr, where):
    """`A` + " " + `Memo` line 3 -> list of ('label', name) / ('memo', name, n) / ('fixed', text)."""
    fragments = []
    rest = expr.strip()
    while rest:
        m = re.match(r'^`([A-Za-z_][A-Za-z0-9_]*)` line (\d+)', rest)
        if m:
            fragments.append(("memo", m.group(1), int(m.group(2))))
        else:
            m = re.match(r'^`([A-Za-z_][A-Za-z0-9_]*)`', rest)
            if m:
                fragments.append(("label", m.group(1)))
            else:
                m = re.match(r'^' + QUOTED, rest)
                if not m:
                    raise ListError("%s: cannot read %r" % (where, rest))
                fragments.append(("fixed", unescape(m.group(1))))
        rest = rest[m.end():].strip()
        if rest:
            if not rest.startswith("+"):
                raise ListError("%s: expected + before %r" % (where, rest))
            rest = rest[1:].strip()
            if not rest:
                raise ListError("%s: expression ends with +" % where)
    return fragments


def parse(path):
    labels, memos, params = [], [], {}
    names = set()
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (os.path.basename(path), lineno)
            if not line.strip() or line.startswith("#"):
                continue
            m = MEMO_RE.match(line)
            if m:
                name, declared, body = m.group(1), int(m.group(2)), m.group(3)
                lines, pos = [], 0
                while pos < len(body):
                    lm = MEMO_LINE_RE.match(body, pos)
                    if not lm:
                        raise ListError("%s: cannot read memo line at %r" % (where, body[pos:]))
                    if int(lm.group(1)) != len(lines):
                        raise ListError("%s: memo line %s out of order" % (where, lm.group(1)))
                    lines.append(unescape(lm.group(2)))
                    pos = lm.end()
                if len(lines) != declared:
                    raise ListError("%s: %s has %d lines, %d declared" % (where, name, len(lines), declared))
                if name in names:
                    raise ListError("%s: %s twice" % (where, name))
                names.add(name)
                memos.append((name, lines))
                continue
            m = LABEL_RE.match(line)
            if m:
                if memos:
                    raise ListError("%s: label %s after the memos" % (where, m.group(1)))
                name = m.group(1)
                if name in names:
                    raise ListError("%s: %s twice" % (where, name))
                names.add(name)
                labels.append((name, unescape(m.group(2))))
                continue
            m = ROW_RE.match(line)
            if m:
                low, high = int(m.group(1)), int(m.group(2))
                for item in m.group(3).split("; "):
                    im = ITEM_RE.match(item.strip())
                    if not im:
                        raise ListError("%s: cannot read %r" % (where, item))
                    code = int(im.group(1))
                    if not low <= code <= high or code in params:
                        raise ListError("%s: code %d misplaced or twice" % (where, code))
                    expr = im.group(2).strip()
                    params[code] = None if expr == "(none)" else parse_expression(expr, where)
                continue
            raise ListError("%s: cannot read %r" % (where, line))

    if len(labels) != LABEL_COUNT:
        raise ListError("%d labels, %d expected" % (len(labels), LABEL_COUNT))
    if len(memos) != MEMO_COUNT:
        raise ListError("%d memos, %d expected" % (len(memos), MEMO_COUNT))
    if sorted(params) != list(range(TYPE_CODES)):
        raise ListError("the parameter rows do not cover the codes 0..%d once each" % (TYPE_CODES - 1))
    named = {c: p for c, p in params.items() if p is not None}
    if len(named) != PARAMETER_COUNT:
        raise ListError("%d parameter names, %d expected" % (len(named), PARAMETER_COUNT))
    label_names = {n for n, _ in labels}
    memo_lines = {n: len(l) for n, l in memos}
    for code, fragments in named.items():
        for p in fragments:
            if p[0] == "label" and p[1] not in label_names:
                raise ListError("code %d: no label %s" % (code, p[1]))
            if p[0] == "memo" and (p[1] not in memo_lines or p[2] >= memo_lines[p[1]]):
                raise ListError("code %d: no line %d of memo %s" % (code, p[2], p[1]))
    return labels, memos, named


def c_string(s):
    out = ['"']
    for b in s.encode("utf-8"):
        ch = chr(b)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif 0x20 <= b < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


HEADER = "// Generated by tools/gen_text_table.py from app/model/texts/main_texts.list. Do not edit.\n"


def render_ids(labels, memos):
    out = [HEADER, "#pragma once\n\n#include <cstdint>\n\nnamespace ks::texts {\n\n"]
    out.append("inline constexpr int kLabelCount = %d;\n" % len(labels))
    out.append("inline constexpr int kMemoCount = %d;\n\n" % len(memos))
    out.append("// The labels, in form order.\nenum class Label : uint16_t {\n")
    for name, _ in labels:
        out.append("  %s,\n" % name)
    out.append("};\n\n// The memos, in form order.\nenum class Memo : uint8_t {\n")
    for name, _ in memos:
        out.append("  %s,\n" % name)
    out.append("};\n\n}  // namespace ks::texts\n")
    return "".join(out)


def render_data(labels, memos, named):
    label_index = {n: i for i, (n, _) in enumerate(labels)}
    memo_index = {n: i for i, (n, _) in enumerate(memos)}
    out = [HEADER, '#include "app/model/texts/text_table_data.h"\n\nnamespace ks::texts::data {\n\n']
    out.append("const LabelDef kLabels[kLabelCount] = {\n")
    for name, text in labels:
        out.append("    {%s, %s},\n" % (c_string(name), c_string(text)))
    out.append("};\n\nnamespace {\n")
    for name, lines in memos:
        out.append("const char* const k%sLines[] = {\n" % name)
        for text in lines:
            out.append("    %s,\n" % c_string(text))
        out.append("};\n")
    out.append("}  // namespace\n\nconst MemoDef kMemos[kMemoCount] = {\n")
    for name, lines in memos:
        out.append("    {%s, %d, k%sLines},\n" % (c_string(name), len(lines), name))
    out.append("};\n\n")
    fragments, defs = [], []
    for code in sorted(named):
        defs.append((code, len(fragments), len(named[code])))
        for p in named[code]:
            if p[0] == "label":
                fragments.append("    {FragmentKind::Label, %d, 0, nullptr},  // %s\n" % (label_index[p[1]], p[1]))
            elif p[0] == "memo":
                fragments.append("    {FragmentKind::MemoLine, %d, %d, nullptr},  // %s line %d\n"
                              % (memo_index[p[1]], p[2], p[1], p[2]))
            else:
                fragments.append("    {FragmentKind::Fixed, 0, 0, %s},\n" % c_string(p[1]))
    out.append("const Fragment kParameterFragments[%d] = {\n" % len(fragments))
    out.extend(fragments)
    out.append("};\n\nconst size_t kParameterFragmentCount = %d;\n\n" % len(fragments))
    out.append("const ParameterDef kParameterNames[kParameterNameCount] = {\n")
    for code, first, count in defs:
        out.append("    {%d, %d, %d},\n" % (code, first, count))
    out.append("};\n\n}  // namespace ks::texts::data\n")
    return "".join(out)


def po_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def render_pot(labels, memos):
    seen, order, refs = set(), [], {}
    for name, text in labels:
        if text:
            refs.setdefault(text, []).append(name)
            if text not in seen:
                seen.add(text)
                order.append(text)
    for name, lines in memos:
        for i, text in enumerate(lines):
            if text:
                refs.setdefault(text, []).append("%s[%d]" % (name, i))
                if text not in seen:
                    seen.add(text)
                    order.append(text)
    out = ['# Texts of the Kestrum main window.\n', 'msgid ""\n', 'msgstr ""\n',
           '"Project-Id-Version: Kestrum 5.3\\n"\n', '"MIME-Version: 1.0\\n"\n',
           '"Content-Type: text/plain; charset=UTF-8\\n"\n', '"Content-Transfer-Encoding: 8bit\\n"\n']
    for text in order:
        out.append("\n#. %s\n" % ", ".join(refs[text]))
        if "%" in text:
            out.append("#, no-c-format\n")
        out.append("msgid %s\nmsgstr \"\"\n" % po_string(text))
    return "".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", default=DEFAULT_LIST)
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--pot")
    a = ap.parse_args()
    try:
        labels, memos, named = parse(a.list)
    except ListError as e:
        print("gen_text_table: %s" % e, file=sys.stderr)
        return 1
    files = {"text_ids.h": render_ids(labels, memos),
             "text_table_data.cpp": render_data(labels, memos, named)}
    if a.pot:
        tmp = a.pot + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(render_pot(labels, memos))
        os.replace(tmp, a.pot)
        return 0
    if a.check:
        stale = []
        for name, text in files.items():
            try:
                with open(os.path.join(a.out, name), encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print("gen_text_table: stale %s; run tools/gen_text_table.py" % ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    for name, text in files.items():
        with open(os.path.join(a.out, name), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
