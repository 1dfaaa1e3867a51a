#!/usr/bin/env bash
# Times korva, Free Pascal's ptop (the peer a user would pick instead) and cp (the floor:
# reading and writing the bytes) on the same inputs, in one run: one 5 MB file made of corpus
# files, and one directory of 2,000 small corpus files. Prints the median of several rounds
# (each runs every command once, in turn), the ratios against the targets, and peak memory
# from /usr/bin/time -v.
#
#   bench/compare.sh [KORVA [ROUNDS]]    defaults: build/korva, 7 rounds
#
# Needs bash 5, the Free Pascal sources (Debian: fpc-source-3.2.2), ptop (fp-utils) and
# GNU time (/usr/bin/time).
set -euo pipefail

korva=$(realpath "${1:-build/korva}")
runs=${2:-7}
corpus_root=/usr/share/fpcsrc
work=$(mktemp -d /tmp/korva-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The corpus: .pas, .pp and .inc files without "//" and without {$mode objfpc|delphi}.
list_corpus() {
  find "$corpus_root" -type f \( -name '*.pas' -o -name '*.pp' -o -name '*.inc' \) -print0 |
    LC_ALL=C sort -z |
    xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' | tr '\0' '\n'
}

# make_file BYTES OUT: whole corpus files, in order, until OUT holds at least BYTES. A file
# whose formatted text korva's token guard refuses (one with a literal left open, which the
# compiler refuses too) is left out: the timed run must write its result.
make_file() {
  local want=$1 out=$2 size=0 f
  : >"$out"
  while IFS= read -r f && [ "$size" -lt "$want" ]; do
    if ! "$korva" --stdin <"$f" >/dev/null 2>&1; then continue; fi
    cat "$f" >>"$out"
    size=$(stat -c %s "$out")
  done <"$work/corpus.lst"
}

# make_plain BYTES FILE: a program of about BYTES bytes whose every line formats cleanly, so
# that each mode does its whole work on it (a corpus file the token guard refuses ends
# --diff before the diff is made).
make_plain() {
  {
    printf 'program plain;\r\nbegin\r\n'
    awk -v n="$(($1 / 66))" 'BEGIN {
      for (i = 0; i < n; i++) printf "if a<b then writeln(\047some text\047, 1+2) else c:=d*3; { a comment }\r\n"
    }'
    printf 'end.\r\n'
  } >"$2"
}

# make_dir COUNT MAXBYTES DIR: the first COUNT corpus files of at most MAXBYTES bytes.
make_dir() {
  local count=$1 max=$2 dir=$3 n=0 f
  mkdir -p "$dir"
  while IFS= read -r f && [ "$n" -lt "$count" ]; do
    [ "$(stat -c %s "$f")" -le "$max" ] || continue
    n=$((n + 1))
    cp "$f" "$dir/$(printf 'F%04d.PAS' "$n")"
  done <"$work/corpus.lst"
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Every timed command runs on the same CPU: on a virtual machine the first run on an idle
# CPU is much slower than the next, and which CPU the scheduler picks would decide more
# than the programs do.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$(($(nproc) - 1))"); fi

# time_us PREPARE COMMAND...: runs PREPARE (not timed), then times one run of COMMAND in
# $work/run; prints the microseconds.
time_us() {
  local prepare=$1 t0 t1
  shift
  eval "$prepare"
  # The write-back of the freshly copied inputs must not land in the timed run.
  sync
  cd "$work/run"
  t0=$(now_us)
  "${pin[@]}" "$@" >/dev/null 2>&1
  t1=$(now_us)
  cd "$work"
  echo $((t1 - t0))
}

# The measured commands: a name, what prepares a run (not timed), and the command.
names=() prepares=() commands=()
measure() {
  names+=("$1")
  prepares+=("$2")
  shift 2
  commands+=("$(printf '%q ' "$@")")
}

# run_rounds: one untimed round to warm up, then $runs rounds; each round runs every
# command once, in turn, so that a slower or faster minute of the machine meets all of them
# alike (the ratios are what the targets are about), and each round starts one command
# later, so that no command always follows the same one. Sets median_<name> in microseconds.
run_rounds() {
  local i j k n=${#names[@]}
  declare -A samples=()
  for ((i = -1; i < runs; i++)); do
    for ((j = 0; j < n; j++)); do
      local us
      k=$(((i + 1 + j) % n))
      us=$(eval "time_us '${prepares[k]}' ${commands[k]}")
      if ((i >= 0)); then samples[${names[k]}]+="$us "; fi
    done
  done
  for k in "${!names[@]}"; do
    printf -v "median_${names[k]}" '%s' \
      "$(printf '%s\n' ${samples[${names[k]}]} | sort -n | sed -n "$(((runs + 1) / 2))p")"
  done
}

# peak_kib PREPARE COMMAND...: the maximum resident set size of COMMAND, in KiB.
peak_kib() {
  local prepare=$1
  shift
  eval "$prepare"
  cd "$work/run"
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
  cd "$work"
}

fresh_file() { rm -rf "$work/run" && mkdir "$work/run" && cp "$work/$1" "$work/run/IN.PAS"; }
fresh_dir() { rm -rf "$work/run" && mkdir "$work/run" && cp -r "$work/small" "$work/run/d"; }

ms() { awk -v us="$1" 'BEGIN {printf "%9.1f ms", us / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%8.2f", a / b}'; }

cd "$work"
list_corpus >corpus.lst
make_file 5000000 big.pas
make_file 50000 small50k.pas
make_file 50000000 big50m.pas
make_plain 50000 plain50k.pas
make_plain 50000000 plain50m.pas
make_dir 2000 8192 small
mkdir -p run
sync

echo "korva:  $korva"
echo "inputs: $(stat -c %s big.pas) bytes in one file; $(du -sb small | cut -f1) bytes in" \
  "$(ls small | wc -l) files of at most 8192 bytes; median of $runs rounds"
echo

measure korva1 'fresh_file big.pas' "$korva" IN.PAS
measure korva3 'fresh_file big.pas' "$korva" -s:80 IN.PAS
measure ptop1 'fresh_file big.pas' ptop IN.PAS OUT.PAS
measure cp1 'fresh_file big.pas' cp IN.PAS OUT.PAS
measure korvad 'fresh_dir' "$korva" 'd/*.PAS'
measure ptopd 'fresh_dir; mkdir -p run/out' sh -c 'for f in d/*.PAS; do ptop "$f" "out/${f#d/}"; done'
measure cpd 'fresh_dir' cp -r d copy
run_rounds
korva1=$median_korva1 korva3=$median_korva3 ptop1=$median_ptop1 cp1=$median_cp1
korvad=$median_korvad ptopd=$median_ptopd cpd=$median_cpd

echo "5 MB file         korva $(ms "$korva1")   korva -s:80 $(ms "$korva3")   ptop $(ms "$ptop1")   cp $(ms "$cp1")"
echo "2,000 files       korva $(ms "$korvad")   ptop (a run per file) $(ms "$ptopd")   cp -r $(ms "$cpd")"
echo
echo "korva / ptop, 5 MB, one pass     $(ratio "$korva1" "$ptop1")   ($(ratio "$ptop1" "$korva1") times faster; target: at least 30 times)"
echo "korva / cp, 5 MB, one pass       $(ratio "$korva1" "$cp1")   (target: at most 5)"
echo "korva -s:80 / cp, 5 MB           $(ratio "$korva3" "$cp1")   (target: at most 15)"
echo "korva / cp -r, 2,000 files       $(ratio "$korvad" "$cpd")   (target: at most 5)"
echo "korva / ptop, 2,000 files        $(ratio "$korvad" "$ptopd")"
echo

peak50k=$(peak_kib 'fresh_file small50k.pas' "$korva" IN.PAS)
peak5m=$(peak_kib 'fresh_file big.pas' "$korva" IN.PAS)
peak50m=$(peak_kib 'fresh_file big50m.pas' "$korva" IN.PAS)
peak50m3=$(peak_kib 'fresh_file big50m.pas' "$korva" -s:80 IN.PAS)
peakptop=$(peak_kib 'fresh_file big.pas' ptop IN.PAS OUT.PAS)
echo "peak memory (maximum resident set size, KiB):"
echo "  korva 50 KB $peak50k, 5 MB $peak5m, 50 MB $peak50m (-s:80: $peak50m3); ptop 5 MB $peakptop"
echo "  korva 50 MB - 50 KB: $((peak50m - peak50k)) KiB (target: at most 1024)"

# Each mode on a 50 KB program next to a 50 MB one: all but --diff stream their files, so
# their peak must not grow with the size; --diff holds both texts of one file (goal: at most
# three times its size).
echo "peak memory by mode (KiB, 50 KB program / 50 MB program):"
for mode in in-place --check --unix --stdin --diff; do
  peaks=()
  for file in plain50k.pas plain50m.pas; do
    case $mode in
      in-place) peaks+=("$(peak_kib "fresh_file $file" "$korva" IN.PAS)") ;;
      --stdin) peaks+=("$(peak_kib "fresh_file $file" sh -c "$(printf '%q' "$korva") --stdin <IN.PAS")") ;;
      *) peaks+=("$(peak_kib "fresh_file $file" "$korva" "$mode" IN.PAS)") ;;
    esac
  done
  printf '  %-9s %8s / %8s\n' "$mode" "${peaks[0]}" "${peaks[1]}"
done
