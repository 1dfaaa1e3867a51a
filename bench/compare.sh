#!/usr/bin/env bash
# Times korva, Free Pascal's ptop (the peer a user would pick instead) and cp (the floor:
# reading and writing the bytes) on the same inputs, side by side in one run: two 5 MB
# texts, each as found and once formatted (whole corpus files of the Turbo Pascal dialect,
# and of every dialect of the Free Pascal sources), with one pass, -s:80, --check and
# --stdin (on four CPUs, and one pass and -s:80 once more on one CPU); and a tree of 2,000 small corpus files in 400 directories, in place and with
# --check, on all CPUs and on 2, against cp -r. Prints the median of several rounds (each
# runs every command once, in turn), the ratios against the targets, peak memory from
# /usr/bin/time -v, and the language server's figure from bench/lsp_latency.sh. With
# --readme FILE the tables replace those between the "bench/compare.sh" markers in FILE.
#
#   bench/compare.sh [--readme FILE] [KORVA [ROUNDS]]    defaults: build/korva, 7 rounds
#   bench/compare.sh --costs OLD_KORVA [KORVA]           what a run costs the host, two builds
#                                                        side by side (bench/engine_costs.sh)
#
# Needs bash 5, the Free Pascal sources (Debian: fpc-source-3.2.2), ptop (fp-utils),
# GNU time (/usr/bin/time), taskset (util-linux) and python3.
set -euo pipefail

if [ "${1:-}" = --costs ]; then
  exec "$(dirname "$(realpath "$0")")/engine_costs.sh" "$2" "${3:-build/korva}"
fi
readme=
if [ "${1:-}" = --readme ]; then
  readme=$(realpath "$2")
  shift 2
fi
here=$(dirname "$(realpath "$0")")
korva=$(realpath "${1:-build/korva}")
runs=${2:-7}
corpus_root=/usr/share/fpcsrc
work=$(mktemp -d /tmp/korva-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/corpus_text.sh
source "$here/corpus_text.sh"

# The corpus: .pas, .pp and .inc files; the Turbo Pascal part holds no "//" and no
# {$mode objfpc|delphi}.
list_all() {
  find "$corpus_root" -type f \( -name '*.pas' -o -name '*.pp' -o -name '*.inc' \) -print0 |
    LC_ALL=C sort -z | tr '\0' '\n'
}
list_corpus() {
  list_all | tr '\n' '\0' |
    xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' | tr '\0' '\n'
}

# make_file BYTES OUT [LIST]: corpus files, in order, until OUT holds at least BYTES. A file
# whose formatted text korva's token guard refuses (one with a literal left open, which the
# compiler refuses too) is left out: the timed run must write its result. So is one with
# notes after its last "end.": in the joined text, what follows the first closing END. is
# kept as notes and never formatted, so each file's last "end." becomes "end;".
make_file() { join_corpus_files "$korva" "$1" "$2" <"${3:-$work/corpus.lst}"; }

# make_formatted IN OUT: IN as korva formats it.
make_formatted() { "$korva" --stdin <"$1" >"$2"; }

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

# make_tree COUNT MAXBYTES DIR: the first COUNT corpus files of at most MAXBYTES bytes, five
# to a directory, twenty directories in each of twenty (400 directories below DIR).
make_tree() {
  local count=$1 max=$2 dir=$3 n=0 f sub
  while IFS= read -r f && [ "$n" -lt "$count" ]; do
    [ "$(stat -c %s "$f")" -le "$max" ] || continue
    sub="$dir/$(printf 'D%02d/E%02d' $((n / 100 % 20)) $((n / 5 % 20)))"
    mkdir -p "$sub"
    n=$((n + 1))
    cp "$f" "$sub/$(printf 'F%04d.PAS' "$n")"
  done <"$work/corpus.lst"
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Single-threaded commands (cp, ptop) all run on the same CPU: on a virtual machine the
# first run on an idle CPU is much slower than the next, and which CPU the scheduler picks
# would decide more than the programs do. Korva on one text runs on four CPUs, that one
# among them, where its checks go beside its first run (and once on that CPU alone, its
# steps in turn); the tree runs run on two CPUs and on all of them.
last=$(($(nproc) - 1))
declare -A cpu_sets=([one]="$last" [two]="$((last > 0 ? last - 1 : 0)),$last"
  [four]="$((last > 2 ? last - 3 : 0))-$last" [all]="")
pin_for() {
  if [ -n "${cpu_sets[$1]}" ] && command -v taskset >/dev/null; then
    echo "taskset -c ${cpu_sets[$1]}"
  fi
}

# time_us CPUS PREPARE COMMAND...: runs PREPARE (not timed), then times one run of COMMAND
# in $work/run on the CPU set CPUS (one, two, all); prints the microseconds.
time_us() {
  local cpus=$1 prepare=$2 t0 t1 pin
  shift 2
  pin=$(pin_for "$cpus")
  eval "$prepare"
  # The write-back of the freshly copied inputs must not land in the timed run.
  sync
  cd "$work/run"
  t0=$(now_us)
  $pin "$@" >/dev/null 2>&1 || true
  t1=$(now_us)
  cd "$work"
  echo $((t1 - t0))
}

# The measured commands: a name, the CPU set, what prepares a run (not timed), the command.
names=() cpus=() prepares=() commands=()
measure() {
  names+=("$1")
  cpus+=("$2")
  prepares+=("$3")
  shift 3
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
      us=$(eval "time_us '${cpus[k]}' '${prepares[k]}' ${commands[k]}")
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
fresh_tree() { rm -rf "$work/run" && mkdir "$work/run" && cp -r "$work/tree" "$work/run/d"; }

ms() { awk -v us="$1" 'BEGIN {printf "%.1f ms", us / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
median() { local v="median_$1"; echo "${!v}"; }

cd "$work"
list_corpus >corpus.lst
list_all >all.lst
make_file 5000000 tp.pas
make_formatted tp.pas tpf.pas
make_file 5000000 fp.pas all.lst
make_formatted fp.pas fpf.pas
make_file 50000 small50k.pas
make_file 50000000 big50m.pas
make_plain 50000 plain50k.pas
make_plain 50000000 plain50m.pas
make_tree 2000 8192 tree
mkdir -p run
sync

# The texts: a name, its file, and what the table calls it.
texts=(tp tpf fp fpf)
declare -A files=([tp]=tp.pas [tpf]=tpf.pas [fp]=fp.pas [fpf]=fpf.pas)
declare -A titles=([tp]="Turbo Pascal dialect, 5 MB" [tpf]="the same, formatted"
  [fp]="every dialect, 5 MB" [fpf]="the same, formatted")

echo "korva:  $korva"
echo "inputs: $(stat -c %s tp.pas) and $(stat -c %s fp.pas) bytes of Free Pascal sources;" \
  "$(find tree -type f -printf '%s\n' | awk '{n += $1} END {print n}') bytes in $(find tree -type f | wc -l) files of at most 8192 bytes" \
  "in $(find tree -mindepth 2 -type d | wc -l) directories; median of $runs rounds"
echo

for t in "${texts[@]}"; do
  prep="fresh_file ${files[$t]}"
  measure "korva_$t" four "$prep" "$korva" IN.PAS
  measure "wrap_$t" four "$prep" "$korva" -s:80 IN.PAS
  measure "check_$t" four "$prep" "$korva" --check IN.PAS
  measure "stdin_$t" four "$prep" sh -c "$(printf '%q' "$korva") --stdin <IN.PAS >OUT.PAS"
  measure "cp_$t" one "$prep" cp IN.PAS OUT.PAS
done
measure korva1_tp one 'fresh_file tp.pas' "$korva" IN.PAS
measure wrap1_tp one 'fresh_file tp.pas' "$korva" -s:80 IN.PAS
measure ptop_tp one 'fresh_file tp.pas' ptop IN.PAS OUT.PAS
measure ptop_fp one 'fresh_file fp.pas' ptop IN.PAS OUT.PAS
for c in all two; do
  measure "tree_$c" "$c" fresh_tree "$korva" --recursive 'd/*.PAS'
  measure "treecheck_$c" "$c" fresh_tree "$korva" --recursive --check 'd/*.PAS'
  measure "cpr_$c" "$c" fresh_tree cp -r d copy
done
run_rounds

table=$(
  echo "| input | korva | \`-s:80\` | \`--check\` | \`--stdin\` | ptop | cp | korva / cp | \`-s:80\` / cp | \`--check\` / cp | \`--stdin\` / cp | ptop / korva |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  for t in "${texts[@]}"; do
    k=$(median "korva_$t") w=$(median "wrap_$t") c=$(median "check_$t") s=$(median "stdin_$t")
    cp=$(median "cp_$t") p=$(median "ptop_${t%f}")
    ptop_cells="| |"
    if [ "$t" = tp ] || [ "$t" = fp ]; then ptop_cells="| $(ms "$p") |"; fi
    ptop_ratio=""
    if [ "$t" = tp ] || [ "$t" = fp ]; then ptop_ratio=$(ratio "$p" "$k"); fi
    echo "| ${titles[$t]} | $(ms "$k") | $(ms "$w") | $(ms "$c") | $(ms "$s") $ptop_cells $(ms "$cp") |" \
      "$(ratio "$k" "$cp") | $(ratio "$w" "$cp") | $(ratio "$c" "$cp") | $(ratio "$s" "$cp") | $ptop_ratio |"
  done
  echo
  echo "| 2,000 files in 400 directories | in place | \`--check\` | \`cp -r\` | in place / \`cp -r\` | \`--check\` / \`cp -r\` |"
  echo "|---|---|---|---|---|---|"
  for c in all two; do
    k=$(median "tree_$c") ch=$(median "treecheck_$c") cp=$(median "cpr_$c")
    label=$([ "$c" = all ] && echo "all $(nproc) CPUs" || echo "2 CPUs")
    echo "| $label | $(ms "$k") | $(ms "$ch") | $(ms "$cp") | $(ratio "$k" "$cp") | $(ratio "$ch" "$cp") |"
  done
)
echo "$table"
echo
target() { printf '  %-52s %6s   (target: %s)\n' "$1" "$2" "$3"; }
echo "targets:"
target "one pass / cp, text that changes" "$(ratio "$(median korva_tp)" "$(median cp_tp)")" "at most 3"
target "one pass / cp, formatted text" "$(ratio "$(median korva_tpf)" "$(median cp_tpf)")" "at most 2"
target "--stdin / cp, formatted text" "$(ratio "$(median stdin_tpf)" "$(median cp_tpf)")" "at most 2"
target "-s:80 / cp" "$(ratio "$(median wrap_tp)" "$(median cp_tp)")" "at most 8"
target "one pass / cp, text that changes, one CPU" "$(ratio "$(median korva1_tp)" "$(median cp_tp)")" "(steps in turn)"
target "-s:80 / cp, one CPU" "$(ratio "$(median wrap1_tp)" "$(median cp_tp)")" "(steps in turn)"
target "ptop / korva, Turbo Pascal dialect" "$(ratio "$(median ptop_tp)" "$(median korva_tp)")" "at least 20"
target "ptop / korva, every dialect" "$(ratio "$(median ptop_fp)" "$(median korva_fp)")" "at least 20"
target "tree in place / cp -r, all CPUs" "$(ratio "$(median tree_all)" "$(median cpr_all)")" "below 1"
target "tree --check / cp -r, all CPUs" "$(ratio "$(median treecheck_all)" "$(median cpr_all)")" "below 1"
echo

peak50k=$(peak_kib 'fresh_file small50k.pas' "$korva" IN.PAS)
peak5m=$(peak_kib 'fresh_file tp.pas' "$korva" IN.PAS)
peak50m=$(peak_kib 'fresh_file big50m.pas' "$korva" IN.PAS)
peak50m3=$(peak_kib 'fresh_file big50m.pas' "$korva" -s:80 IN.PAS)
peakptop=$(peak_kib 'fresh_file tp.pas' ptop IN.PAS OUT.PAS)
echo "peak memory (maximum resident set size, KiB):"
echo "  korva 50 KB $peak50k, 5 MB $peak5m, 50 MB $peak50m (-s:80: $peak50m3); ptop 5 MB $peakptop"

# Each mode on a 50 KB program next to a 50 MB one, and --diff on the 5 MB text too.
echo "peak memory by mode (KiB, 50 KB program / 50 MB program / 5 MB text):"
for mode in in-place --check --unix --stdin --diff; do
  peaks=()
  for file in plain50k.pas plain50m.pas tp.pas; do
    case $mode in
      in-place) peaks+=("$(peak_kib "fresh_file $file" "$korva" IN.PAS)") ;;
      --stdin) peaks+=("$(peak_kib "fresh_file $file" sh -c "$(printf '%q' "$korva") --stdin <IN.PAS")") ;;
      *) peaks+=("$(peak_kib "fresh_file $file" "$korva" "$mode" IN.PAS)") ;;
    esac
  done
  printf '  %-9s %8s / %8s / %8s\n' "$mode" "${peaks[0]}" "${peaks[1]}" "${peaks[2]}"
done
echo

lsp=$("$here/lsp_latency.sh" "$korva" "$runs")
echo "language server, 1 MB and 5 MB:"
echo "$lsp"

if [ -n "$readme" ]; then
  python3 - "$readme" "$table" <<'PY'
import re, sys
path, table = sys.argv[1], sys.argv[2]
text = open(path).read()
begin, end = "<!-- bench/compare.sh: begin -->", "<!-- bench/compare.sh: end -->"
pattern = re.compile(re.escape(begin) + ".*?" + re.escape(end), re.S)
if not pattern.search(text):
    sys.exit("no bench/compare.sh markers in " + path)
text = pattern.sub(lambda m: begin + "\n" + table + "\n" + end, text)
open(path, "w").write(text)
PY
  echo "tables written to $readme"
fi
