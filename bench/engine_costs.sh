#!/usr/bin/env bash
# What a run costs the host, for two builds side by side (say main before a change and after
# it): system calls for one changed file, how often the text is read and written in one run,
# instructions (callgrind) for a 5 MB text as found and once formatted, with one pass and with
# -s:80, and peak memory for 50 KB, 5 MB and 200 MB texts in each mode. Prints Markdown
# tables. Run by `bench/compare.sh --costs OLD_KORVA [NEW_KORVA]`.
#
#   bench/engine_costs.sh OLD_KORVA NEW_KORVA
#
# Needs the Free Pascal sources (Debian: fpc-source-3.2.2), strace, valgrind, GNU time, perl
# and python3.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d /tmp/korva-costs-XXXXXX)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/corpus_text.sh
source "$(dirname "$0")/corpus_text.sh"
make_text() { corpus_text "$new" "$@"; }

make_text 50000 "$work/50k.pas"
make_text 5000000 "$work/5m.pas"
"$new" --stdin <"$work/5m.pas" >"$work/5m_formatted.pas"
# Each text must format without a refusal, or the runs would measure a refusal.
for text in 50k 5m; do
  "$new" --stdin <"$work/$text.pas" >/dev/null || { echo "$text.pas is refused" >&2; exit 1; }
done
for _ in $(seq 40); do cat "$work/5m.pas"; done >"$work/200m.pas"

# run KORVA TEXT ARGS...: KORVA on a fresh copy of TEXT as PROG.PAS in its own directory,
# the command before it given by $wrap.
run() {
  local korva=$1 text=$2
  shift 2
  rm -rf "$work/run" && mkdir "$work/run" && cp "$text" "$work/run/PROG.PAS"
  (cd "$work/run" && $wrap "$korva" "$@" >/dev/null 2>&1) || true
}
run_stdin() {
  local korva=$1 text=$2
  shift 2
  (cd "$work" && $wrap "$korva" --stdin "$@" <"$text" >/dev/null 2>&1) || true
}

# System calls of one run on the changed 50 KB file, and of cp on it.
syscalls() {
  wrap="strace -f -c -o $work/calls"
  "$@"
  awk '/^100.00/ { print $4 }' "$work/calls"
}

# Bytes of the text read and written through descriptors 3 and up (and, for --stdin, through
# standard input and output), over the text's size.
traffic() {
  local size=$1
  shift
  wrap="strace -f -e trace=read,write,readv,writev,pread64,pwrite64,sendfile,copy_file_range -o $work/io"
  "$@"
  python3 - "$work/io" "$size" "$1" <<'EOF'
import re, sys
read = written = 0
first_fd = 0 if sys.argv[3] == "run_stdin" else 3
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r'(\w+)\((\d+),.*\)\s+=\s+(\d+)', line)
    if not m or int(m.group(2)) < first_fd or int(m.group(2)) == 2:
        continue
    if m.group(1) in ("read", "readv", "pread64"):
        read += int(m.group(3))
    elif m.group(1) in ("write", "writev", "pwrite64"):
        written += int(m.group(3))
    else:  # sendfile, copy_file_range: one read and one write
        read += int(m.group(3))
        written += int(m.group(3))
size = int(sys.argv[2])
print(f"{read / size:.1f} / {written / size:.1f}")
EOF
}

instructions() {
  wrap="valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=$work/cg"
  "$@"
  awk '/Collected/ { printf "%.0f M", $NF / 1e6 }' "$work/cg"
}

peak() {
  wrap="/usr/bin/time -f %M -o $work/rss"
  "$@"
  # The last line: GNU time writes a line of its own first when the status is not 0.
  awk 'END { printf "%.1f MB", $1 / 1024 }' "$work/rss"
}

size_5m=$(stat -c %s "$work/5m.pas")
echo "| what | before | after |"
echo "|---|---|---|"
cp_calls=$(cd "$work" && strace -f -c -o calls cp 50k.pas copy.pas &&
  awk '/^100.00/ { print $4 }' calls)
echo "| system calls, one changed 50 KB file in place (cp: $cp_calls) |" \
  "$(syscalls run "$old" "$work/50k.pas" PROG) | $(syscalls run "$new" "$work/50k.pas" PROG) |"
for args in "PROG" "-s:80 PROG"; do
  echo "| reads / writes of the 5 MB text, korva $args |" \
    "$(traffic "$size_5m" run "$old" "$work/5m.pas" $args) |" \
    "$(traffic "$size_5m" run "$new" "$work/5m.pas" $args) |"
done
echo "| reads / writes of the 5 MB text, --stdin |" \
  "$(traffic "$size_5m" run_stdin "$old" "$work/5m.pas") |" \
  "$(traffic "$size_5m" run_stdin "$new" "$work/5m.pas") |"
for text in 5m 5m_formatted; do
  for args in "PROG" "-s:80 PROG"; do
    echo "| instructions, $text, korva $args |" \
      "$(instructions run "$old" "$work/$text.pas" $args) |" \
      "$(instructions run "$new" "$work/$text.pas" $args) |"
  done
  echo "| instructions, $text, --stdin |" \
    "$(instructions run_stdin "$old" "$work/$text.pas") |" \
    "$(instructions run_stdin "$new" "$work/$text.pas") |"
done
echo
echo "| peak memory | before: 50 KB | 5 MB | 200 MB | after: 50 KB | 5 MB | 200 MB |"
echo "|---|---|---|---|---|---|---|"
for mode in "PROG" "-s:80 PROG" "--check PROG" "--diff PROG" "--unix PROG" "--stdin"; do
  row="| korva $mode |"
  for korva in "$old" "$new"; do
    for text in 50k 5m 200m; do
      if [ "$mode" = "--diff PROG" ] && [ "$text" = 200m ]; then
        row="$row |"
      elif [ "$mode" = --stdin ]; then
        row="$row $(peak run_stdin "$korva" "$work/$text.pas") |"
      else
        row="$row $(peak run "$korva" "$work/$text.pas" $mode) |"
      fi
    done
  done
  echo "$row"
done
