#!/usr/bin/env bash
# Peak memory (GNU time's maximum resident set) of one long piece against ordinary code, for
# two builds side by side (say main before a change and after it): 40 MB of one comment, one
# literal, one run of blanks, one run of blank lines, one word of a comment (which wrapping cannot cut), one literal
# that an index follows (never cut), one literal after a "+", one comment after a
# "{ korva: off }" region's start, and of code, in place, with --check, --diff, --stdin and
# -s:80; and 100 MB of each piece, which lies above the in-memory bound and streams through
# private files. Prints a Markdown table.
#
#   bench/piece_memory.sh OLD_KORVA NEW_KORVA
#
# Needs the Free Pascal sources (Debian: fpc-source-3.2.2), GNU time, perl and python3.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d /tmp/korva-pieces-XXXXXX)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/corpus_text.sh
source "$(dirname "$0")/corpus_text.sh"

# A program whose one statement holds a piece of BYTES: a comment of words, a literal of
# words, a run of blanks between two tokens, white space of many lines there, a comment of one word, a literal that an index
# follows, a literal after a "+", or a comment after a region's "{ korva: off }"; each as
# WORK/KIND_BYTES.pas.
for bytes in 40000000 100000000; do
  python3 - "$work" "$bytes" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
words = "abcdefg " * (n // 8)
head = "program P;\r\nbegin\r\n"
word = "abcdefgh" * (n // 8)
for kind, body in (("comment", "  {" + words + "}"), ("literal", "  WriteLn('" + words + "')"),
                   ("blanks", "  X :=" + " " * n + "1"),
                   ("lines", "  X :=" + "\r\n \t" * (n // 4) + "1"), ("word", "  {" + word + "}"),
                   ("indexed", "  WriteLn('" + words + "'[1])"),
                   ("concat", "  WriteLn('a' + '" + words + "')"),
                   ("region", "  { korva: off }\r\n  {" + words + "}")):
    with open(f"{work}/{kind}_{n}.pas", "w", newline="") as f:
        f.write(head + body + ";\r\nend.\r\n")
PY
done
corpus_text "$new" 5000000 "$work/5m.pas"
for _ in $(seq 8); do cat "$work/5m.pas"; done >"$work/code_40000000.pas"

# peak KORVA TEXT ARGS...: peak memory of KORVA on a fresh copy of TEXT as PROG.PAS in its own
# directory (ARGS "--stdin": the text through standard input).
peak() {
  local korva=$1 text=$2
  shift 2
  rm -rf "$work/run" && mkdir "$work/run" && cp "$text" "$work/run/PROG.PAS"
  if [ "${1:-}" = --stdin ]; then
    (cd "$work/run" && /usr/bin/time -f %M -o "$work/rss" "$korva" --stdin <PROG.PAS \
      >/dev/null 2>&1) || true
  else
    (cd "$work/run" && /usr/bin/time -f %M -o "$work/rss" "$korva" "$@" PROG.PAS \
      >/dev/null 2>&1) || true
  fi
  # The last line: GNU time writes a line of its own first when the status is not 0.
  awk 'END { printf "%.0f MB", $1 / 1024 }' "$work/rss"
}

echo "| peak memory | before: in place | \`--check\` | \`--diff\` | \`--stdin\` | \`-s:80\` |" \
  "after: in place | \`--check\` | \`--diff\` | \`--stdin\` | \`-s:80\` |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
kinds="comment literal blanks lines word indexed concat region"
for text in code_40000000 $(for k in $kinds; do echo "${k}_40000000"; done) \
  $(for k in $kinds; do echo "${k}_100000000"; done); do
  row="| $text |"
  for korva in "$old" "$new"; do
    for mode in "" --check --diff --stdin -s:80; do
      # --diff holds both texts of a file above the bound too: it is left out there.
      if [ "$mode" = --diff ] && [ "${text#*_}" = 100000000 ]; then
        row="$row |"
      else
        row="$row $(peak "$korva" "$work/$text.pas" $mode) |"
      fi
    done
  done
  echo "$row"
done
