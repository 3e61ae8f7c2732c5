#!/usr/bin/env python3
"""Checks that no digits come from the C runtime's locale outside app/platform.

The program runs with the user's locale set in the C runtime (Qt sets it), so
"%f" of printf writes a decimal comma under a German locale and strtod stops at
a point. Numbers in files and on the wire go through app/platform/numtext, and
numbers for a person through the chart kit's label formatting. Found here:

- a printf-family call (printf, snprintf, vfprintf, ...) whose format has a
  floating conversion (%f %e %g %a), or whose format is not a literal;
- strtod, strtof, strtold, atof, std::stod/stof/stold and the scanf family;
- std::to_string of a floating value;
- a stream insertion of a floating value (or of std::fixed, std::setprecision).

Floating values are recognised by their text: a floating literal, a cast to
double or float, a call of a <cmath> function, or a name declared double or
float in the same file. tools/locale_numbers_allow.txt lists reviewed hits
that are no numbers for people or files (path, then a fragment of the line).

Usage: check_locale_numbers.py [root]     exit status 1 when one is found
"""
import os
import re
import subprocess
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("app", "lib", "include", "tests", "tools", "bench", "fuzz")
EXEMPT = ("app/platform/",)
SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inc")
ALLOW_FILE = os.path.join(ROOT, "tools", "locale_numbers_allow.txt")

# Position of the format argument of each printf-family function.
PRINTF_FORMAT_ARG = {
    "printf": 0, "vprintf": 0, "wprintf": 0, "vwprintf": 0,
    "fprintf": 1, "vfprintf": 1, "sprintf": 1, "vsprintf": 1, "dprintf": 1, "vdprintf": 1,
    "asprintf": 1, "vasprintf": 1, "fwprintf": 1, "vfwprintf": 1,
    "snprintf": 2, "vsnprintf": 2, "swprintf": 2, "vswprintf": 2,
}
PARSERS = {"strtod", "strtof", "strtold", "atof", "sscanf", "scanf", "fscanf", "vsscanf", "vscanf", "vfscanf",
           "stod", "stof", "stold", "strtod_l", "wcstod"}
CONVERSION = re.compile(r"%[-+ #0'I]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|q|j|z|Z|t)?([a-zA-Z%])")
IDENT = re.compile(r"[A-Za-z_]\w*")
FLOAT_LITERAL = re.compile(r"(?<![\w.])(?:\d+\.\d*|\.\d+|\d+(?:\.\d*)?[eE][+-]?\d+)[fFlL]?(?![\w.])")
FLOAT_CAST = re.compile(r"static_cast<\s*(?:long\s+)?(?:double|float)\s*>|\(\s*(?:long\s+)?(?:double|float)\s*\)")
MATH_CALL = re.compile(r"\b(?:std::)?(?:floor|ceil|round|trunc|fabs|pow|sqrt|cbrt|exp|log|log10|log2|fmod|hypot|"
                       r"sin|cos|tan|atan2?|fmin|fmax|nearbyint|rint)\s*\(")
STREAM_MANIPULATORS = re.compile(r"\bstd::(?:fixed|scientific|hexfloat|defaultfloat|setprecision)\b")


def tracked_files():
    try:
        out = subprocess.run(["git", "-C", ROOT, "ls-files", *FOLDERS], check=True, capture_output=True,
                             text=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        out = []
        for folder in FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                out += [os.path.relpath(os.path.join(base, f), ROOT) for f in files]
    return sorted(f for f in out if f.endswith(SUFFIXES) and not f.startswith(EXEMPT))


def blank_comments(text):
    """The text with comments blanked and string literals kept; a second copy
    with the string literals blanked too. Line breaks stay where they are."""
    code, bare = [], []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            e = text.find("\n", i)
            e = n if e < 0 else e
            code.append(" " * (e - i))
            bare.append(" " * (e - i))
            i = e
        elif text.startswith("/*", i):
            e = text.find("*/", i + 2)
            e = n if e < 0 else e + 2
            blank = re.sub(r"[^\n]", " ", text[i:e])
            code.append(blank)
            bare.append(blank)
            i = e
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            e = text.find(")" + delim + '"', open_paren)
            e = n if e < 0 else e + len(delim) + 2
            code.append(text[i:e])
            bare.append(re.sub(r"[^\n]", " ", text[i:e]))
            i = e
        elif c == "'" and re.search(r"(?<![\w])\d\w*$", text[max(0, i - 40):i]):
            code.append(c)  # a digit separator (1'000)
            bare.append(c)
            i += 1
        elif c in "\"'":
            e = i + 1
            while e < n and text[e] != c and text[e] != "\n":
                e += 2 if text[e] == "\\" else 1
            e = min(e + 1, n)
            code.append(text[i:e])
            bare.append(c + " " * max(0, e - i - 2) + (c if e - i >= 2 else ""))
            i = e
        else:
            code.append(c)
            bare.append(c)
            i += 1
    return "".join(code), "".join(bare)


def call_arguments(code, open_paren):
    """The argument texts of the call whose '(' is at open_paren, and the end."""
    depth, args, start, i = 0, [], open_paren + 1, open_paren
    while i < len(code):
        c = code[i]
        if c in "\"'":
            e = i + 1
            while e < len(code) and code[e] != c:
                e += 2 if code[e] == "\\" else 1
            i = e + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(code[start:i])
                return args, i
        elif c == "," and depth == 1:
            args.append(code[start:i])
            start = i + 1
        i += 1
    return args, len(code)


STRING_PIECE = re.compile(r'\s*(?:u8|u|U|L)?"((?:[^"\\]|\\.)*)"\s*|\s*PRI\w+\s*')


def literal_format(arg):
    """The text of a format argument made of string literals (and PRI...
    macros), both choices of `condition ? "a" : "b"` joined, or None when it
    is anything else."""
    choice = re.fullmatch(r'[^"?]*\?((?:\s*"(?:[^"\\]|\\.)*")+)\s*:((?:\s*"(?:[^"\\]|\\.)*")+)\s*', arg, re.S)
    if choice:
        first, second = literal_format(choice.group(1)), literal_format(choice.group(2))
        return None if first is None or second is None else first + second
    pos, out = 0, []
    while pos < len(arg):
        m = STRING_PIECE.match(arg, pos)
        if not m or m.end() == pos:
            return None
        if m.group(1) is not None:
            out.append(m.group(1))
        else:
            out.append("%d")  # PRIu64 and its kind: integers
        pos = m.end()
    return "".join(out) if out else None


def float_conversion(fmt):
    return any(m.group(1) in "fFeEgGaA" for m in CONVERSION.finditer(fmt))


def declared_names(bare, types):
    names = set()
    for m in re.finditer(r"\b(?:" + types + r")\b((?:\s*[&*]\s*|\s+)[^;(){}<>]*)", bare):
        for decl in m.group(1).split(","):
            ident = IDENT.search(decl)
            if ident and ident.group(0) not in ("const", "constexpr", "static"):
                names.add(ident.group(0))
    return names


def floating_names(bare):
    """Names declared double or float in the file, less those that the file
    also declares of an integer type (a name the text cannot tell)."""
    floating = declared_names(bare, r"(?:long\s+)?double|float")
    integer = declared_names(bare, r"int|long|short|unsigned|size_t|ptrdiff_t|u?int(?:8|16|32|64)_t|char|bool")
    return floating - integer


INTEGER_CAST = re.compile(r"static_cast<\s*(?:u?int(?:8|16|32|64)_t|int|long|long long|unsigned|unsigned long|size_t|"
                          r"short|char)\s*>\s*\(")


def is_floating(expr, names):
    expr = expr.strip()
    cast = INTEGER_CAST.match(expr)
    if cast and expr.endswith(")"):
        return False
    if FLOAT_LITERAL.search(expr) or FLOAT_CAST.search(expr) or MATH_CALL.search(expr):
        return True
    last = re.fullmatch(r"(?:[\w:]+(?:\.|->))*(\w+)", expr)
    return bool(last and last.group(1) in names)


def line_of(code, pos):
    return code.count("\n", 0, pos) + 1


def check_file(rel, text):
    code, bare = blank_comments(text)
    names = floating_names(bare)
    hits = []
    for m in IDENT.finditer(bare):
        word = m.group(0)
        before = bare[max(0, m.start() - 5):m.start()]
        member = before.endswith(".") or before.endswith("->") or (before.endswith("::") and not before.endswith("std::"))
        after = bare[m.end():m.end() + 40].lstrip()
        if member or not after.startswith("("):
            continue
        open_paren = m.end() + (len(bare[m.end():]) - len(bare[m.end():].lstrip()))
        if word in PARSERS:
            hits.append((line_of(bare, m.start()), f"{word} reads digits by the C runtime's locale"))
        elif word in PRINTF_FORMAT_ARG:
            args, _ = call_arguments(code, open_paren)
            index = PRINTF_FORMAT_ARG[word]
            if index >= len(args):
                continue
            fmt = literal_format(args[index])
            if fmt is None:
                hits.append((line_of(bare, m.start()), f"{word} with a format that is not a literal"))
            elif float_conversion(fmt):
                hits.append((line_of(bare, m.start()), f"{word} of a floating conversion"))
        elif word == "to_string" and before.endswith("std::"):
            args, _ = call_arguments(bare, open_paren)
            if args and is_floating(args[0], names):
                hits.append((line_of(bare, m.start()), "std::to_string of a floating value"))
    # Stream insertions: a statement that starts at a stream and inserts a
    # floating value or a floating manipulator.
    streams = {"std::cout", "std::cerr", "std::clog"}
    for m in re.finditer(r"\bstd::(?:o|io|)(?:string|f|)stream\b\s*&?\s*(\w+)", bare):
        streams.add(m.group(1))
    stream_start = re.compile(r"(?<![\w.>:])(" + "|".join(re.escape(s) for s in sorted(streams)) + r")\s*<<")
    for m in stream_start.finditer(bare):
        end = bare.find(";", m.end())
        statement = bare[m.end():end if end >= 0 else len(bare)]
        for operand in re.split(r"<<", statement):
            if STREAM_MANIPULATORS.search(operand) or is_floating(operand, names):
                hits.append((line_of(bare, m.start()), "stream insertion of a floating value"))
                break
    lines = text.split("\n")
    return [(rel, n, why, lines[n - 1].strip()) for n, why in hits]


def allowed_hits():
    allow = []
    if os.path.exists(ALLOW_FILE):
        with open(ALLOW_FILE, encoding="utf-8") as f:
            for raw in f:
                raw = raw.strip()
                if raw and not raw.startswith("#"):
                    path, _, fragment = raw.partition(" ")
                    allow.append((path, fragment.strip()))
    return allow


# What the check must find and what it must pass: a snippet and whether it is a hit.
SELF_TEST = [
    ('std::snprintf(b, sizeof b, "%.*f", n, v);', True),
    ('std::printf("%s: %8.3e s\\n", name, t);', True),
    ('std::fprintf(out,\n  "%g", v);', True),
    ('std::vfprintf(out, fmt, ap);', True),
    ('double x = std::atof(text);', True),
    ('v = strtod(p, &end);', True),
    ('std::sscanf(s, "%u", &n);', True),
    ('double level = 0; std::string t = std::to_string(level);', True),
    ('std::string t = std::to_string(v * 0.5);', True),
    ('std::ostringstream os; os << std::setprecision(3) << v;', True),
    ('float f = 1; std::cout << "f " << f;', True),
    ('std::printf("%d items, %s, 100%%\\n", n, name);', False),
    ('std::snprintf(b, sizeof b, wide ? "%03d" : "%d", n);', False),
    ('std::printf("%" PRIu64 " bytes", n);', False),
    ('// printf("%f", v) in a comment', False),
    ('ks::num::FormatC("%.2f", v);', False),
    ('const char* doc = "use %f for the ratio";', False),
    ('int n = 1; std::string t = std::to_string(n) + std::to_string(static_cast<int64_t>(std::floor(d)));', False),
    ('std::cout << "items " << count << "\\n";', False),
    ('auto v = std::vector<int>{10\'000, 20\'000}; std::printf("%d", v[0]);', False),
]


def self_test():
    wrong = [(snippet, expected) for snippet, expected in SELF_TEST if bool(check_file("x.cpp", snippet)) != expected]
    for snippet, expected in wrong:
        print(f"self-test: {'missed' if expected else 'wrongly found'}: {snippet}")
    return not wrong


def main():
    if not self_test():
        return 2
    allow = allowed_hits()
    used = set()
    found = []
    for rel in tracked_files():
        try:
            with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for hit in check_file(rel, text):
            entry = next((a for a in allow if a[0] == hit[0] and a[1] and a[1] in hit[3]), None)
            if entry:
                used.add(entry)
            else:
                found.append(hit)
    for rel, n, why, line in found:
        print(f"{rel}:{n}: {why}: {line}")
    for entry in allow:
        if entry not in used:
            print(f"{os.path.relpath(ALLOW_FILE, ROOT)}: no longer found: {entry[0]} {entry[1]}")
    stale = len(allow) - len(used)
    if found or stale:
        print(f"{len(found)} number(s) by the C runtime's locale, {stale} stale allowance(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
