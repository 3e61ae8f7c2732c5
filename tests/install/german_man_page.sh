#!/bin/bash
# The German manual page as man shows it at 80 columns: groff hyphenated it
# with its English patterns ("englis-che", "Bib-liotheken", "er-sten"), and
# it quoted with English marks ("mit “-” beginnen"). It is set without
# hyphenation and quotes „so“.
# Usage: german_man_page.sh BUILD_DIR
set -u
page="$1/dist/de/kestrum.1"
[ -f "$page" ] || { echo "no German manual page at $page"; exit 1; }
text=$(LANG=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
[ -n "$text" ] || { echo "man shows nothing of $page"; exit 1; }
status=0
broken=$(printf '%s\n' "$text" | grep -E '[[:alpha:]][‐-]$' | grep -v -- '--$')
if [ -n "$broken" ]; then
  echo "words broken at a line's end:"
  printf '%s\n' "$broken"
  status=1
fi
if printf '%s\n' "$text" | grep -q '“-”'; then
  echo "English quotation marks: $(printf '%s\n' "$text" | grep '“-”' | head -1)"
  status=1
fi
printf '%s\n' "$text" | grep -q '„-“' || { echo "no German quotation marks around \"-\""; status=1; }
exit $status
