#!/usr/bin/env bash
# The Windows program against the Linux one, under Wine: every run below is made by both on
# copies of the same files, and their files, console output and exit status must agree.
#   tests/win32/smoke_test.sh LINUX_KORVA KORVA_EXE [CORPUS_ROOT]
# Uses the Wine prefix of WINEPREFIX (~/.wine when unset); Wine's drive Z: is "/".
set -euo pipefail

linux_korva="$(realpath "$1")"
korva_exe="$(realpath "$2")"
corpus_root="${3:-/usr/share/fpcsrc}"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
wine="${WINE:-wine}"
export WINEDEBUG=-all

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Timings differ from run to run; everything else of the console must be the same.
normalise() {
  sed -E 's/in +[0-9]+\.[0-9] seconds\)/in T seconds)/'
}

# The Windows form of an absolute POSIX path: Z: and backslashes.
win_path() {
  printf 'Z:%s' "${1//\//\\}"
}

# run_both NAME SETUP_DIR ARGS...: copies SETUP_DIR twice, runs each program inside its copy
# with ARGS, and compares trees, console and status. "@DIR@\" in ARGS stands for the copy's
# own absolute path in its Z: form on Windows, and for nothing (the current directory) on Linux.
run_both() {
  local name="$1" setup="$2"
  shift 2
  checks=$((checks + 1))
  rm -rf "$work/linux" "$work/windows"
  cp -r "$setup" "$work/linux"
  cp -r "$setup" "$work/windows"
  local -a linux_args=() windows_args=()
  local arg
  for arg in "$@"; do
    linux_args+=("${arg//@DIR@\\/}")
    windows_args+=("${arg//@DIR@/$(win_path "$work/windows")}")
  done
  local linux_status=0 windows_status=0
  (cd "$work/linux" && "$linux_korva" "${linux_args[@]}") >"$work/linux.out" 2>&1 ||
    linux_status=$?
  (cd "$work/windows" && "$wine" "$korva_exe" "${windows_args[@]}") >"$work/windows.out" 2>&1 ||
    windows_status=$?
  if [ "$linux_status" != "$windows_status" ]; then
    fail "$name: exit status $windows_status on Windows, $linux_status on Linux"
  fi
  if ! cmp -s <(normalise <"$work/linux.out") <(normalise <"$work/windows.out"); then
    fail "$name: console differs"
    diff <(normalise <"$work/linux.out") <(normalise <"$work/windows.out") | head -20 >&2 || true
  fi
  if ! diff -r "$work/linux" "$work/windows" >/dev/null; then
    fail "$name: files differ"
    diff -rq "$work/linux" "$work/windows" | head -10 >&2 || true
  fi
  last_status=$windows_status
}

expect_status() {
  if [ "$last_status" != "$1" ]; then fail "$2: exit status $last_status, expected $1"; fi
}

expect_console() {
  if ! grep -qF -- "$1" "$work/windows.out"; then fail "$2: no \"$1\" on the console"; fi
}

# The sample.
sample="$work/sample"
mkdir "$sample"
cp "$repo/examples/demo.pas" "$sample/"
run_both "sample" "$sample" demo
expect_status 0 "sample"
run_both "sample -s:60" "$sample" -s:60 demo
run_both "sample --check" "$sample" --check demo
expect_status 1 "sample --check"
run_both "sample --diff" "$sample" --diff demo
run_both "drive-letter path" "$sample" '@DIR@\DEMO.PAS'
expect_status 0 "drive-letter path"
run_both "drive-letter pattern" "$sample" -s:60 '@DIR@\*.pas'
expect_status 0 "drive-letter pattern"

# Fifty corpus files that format cleanly, under names of both letter cases.
corpus="$work/corpus"
mkdir "$corpus"
count=0
while IFS= read -r file && [ "$count" -lt 50 ]; do
  [ "$(stat -c %s "$file")" -lt 40000 ] || continue
  "$linux_korva" --stdin <"$file" >/dev/null 2>&1 || continue
  base="$(basename "$file")"
  base="${base%.*}"
  if [ $((count % 2)) -eq 0 ]; then
    cp "$file" "$corpus/$(printf '%02d' "$count")_$base.pas"
  else
    cp "$file" "$corpus/$(printf '%02d' "$count")_${base^^}.PAS"
  fi
  count=$((count + 1))
done < <(find "$corpus_root" -type f \( -name '*.pas' -o -name '*.pp' \) | LC_ALL=C sort)
if [ "$count" -lt 50 ]; then fail "only $count corpus files under $corpus_root"; fi
run_both "corpus in place" "$corpus" '*.pas'
expect_status 0 "corpus in place"
if [ "$(find "$work/windows" -name '*.BAK' | wc -l)" -ne "$count" ]; then
  fail "*.pas did not match every .pas and .PAS name"
fi
# Formatted once, the files are at their fixed point: --check finds nothing to change.
cp -r "$work/windows" "$work/formatted"
rm -f "$work/formatted"/*.BAK
run_both "corpus formatted --check" "$work/formatted" --check '*'
expect_status 0 "corpus formatted --check"
run_both "corpus -s:60" "$corpus" -s:60 '*'
run_both "corpus --check" "$corpus" --check '*'
expect_status 1 "corpus --check"
run_both "corpus --diff" "$corpus" --diff -r:u '*'
expect_status 1 "corpus --diff"

# Refused names stop the run before anything is formatted.
refused="$work/refused"
mkdir "$refused"
cp "$repo/examples/demo.pas" "$refused/demo.pas"
cp "$repo/examples/demo.pas" "$refused/demo.bak"
run_both "refused .BAK" "$refused" 'demo.ba?'
expect_status 2 "refused .BAK"
expect_console "Bad input!" "refused .BAK"

# Errors: a missing directory, a drive that does not exist.
run_both "missing directory" "$sample" 'nosuch\demo'
expect_status 2 "missing directory"
expect_console "Path not found" "missing directory"
missing_drive=""
for letter in Q R S T U V W X Y; do
  if [ ! -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/${letter,,}:" ]; then
    missing_drive="$letter"
    break
  fi
done
checks=$((checks + 1))
status=0
(cd "$sample" && "$wine" "$korva_exe" "$missing_drive:\\src\\demo") >"$work/windows.out" 2>&1 ||
  status=$?
[ "$status" = 2 ] || fail "missing drive: exit status $status"
expect_console "IO Error Code 15" "missing drive"

# Each file's nearest korva.cfg, found from Windows' own form of the current directory (a
# drive, backslashes) up to the drive's root, as on Linux.
styled="$work/styled"
mkdir -p "$styled/sub/deep"
printf -- '-r:u\r\n' >"$styled/korva.cfg"
printf -- '-r:l -d:4\n' >"$styled/sub/korva.cfg"
for folder in "$styled" "$styled/sub" "$styled/sub/deep"; do
  cp "$repo/examples/demo.pas" "$folder/"
done
run_both "korva.cfg --recursive" "$styled" --recursive demo
expect_status 0 "korva.cfg --recursive"
run_both "korva.cfg --check" "$styled" --check 'sub\deep\demo'
expect_status 1 "korva.cfg --check"
checks=$((checks + 1))
linux_status=0 windows_status=0
(cd "$styled" && "$linux_korva" --stdin --stdin-name=sub/deep/demo.pas <demo.pas) \
  >"$work/linux.txt" 2>/dev/null || linux_status=$?
(cd "$styled" && "$wine" "$korva_exe" --stdin '--stdin-name=sub\deep\demo.pas' <demo.pas) \
  >"$work/windows.txt" 2>/dev/null || windows_status=$?
[ "$linux_status" = "$windows_status" ] || fail "--stdin-name: status differs"
cmp -s "$work/linux.txt" "$work/windows.txt" || fail "--stdin-name: output differs"
grep -q "^    TItem = record" "$work/windows.txt" || fail "--stdin-name: its korva.cfg was not read"

# A name beyond ASCII reaches the program whole through the wide command line.
unicode="$work/unicode"
mkdir "$unicode"
cp "$repo/examples/demo.pas" "$unicode/prog_Ärger_Ωmega.pas"
run_both "non-ASCII name" "$unicode" 'prog_Ärger_Ωmega'
expect_status 0 "non-ASCII name"
expect_console "prog_Ärger_Ωmega.pas" "non-ASCII name"

# --stdin: the text passes byte for byte in both directions: LF and CR LF, Ctrl-Z and what
# follows it (a stream in text mode would turn LF into CR LF and stop at the Ctrl-Z).
printf 'begin\nwriteln(1+2)\r\nend.\n\x1a\x1atail\nend\x1a' >"$work/tail.pas"
for input in "$repo/examples/demo.pas" "$work/tail.pas"; do
  for options in "" "-s:60" "--unix"; do
    checks=$((checks + 1))
    linux_status=0 windows_status=0
    # shellcheck disable=SC2086
    "$linux_korva" --stdin $options <"$input" >"$work/linux.txt" 2>/dev/null || linux_status=$?
    # shellcheck disable=SC2086
    "$wine" "$korva_exe" --stdin $options <"$input" >"$work/windows.txt" 2>/dev/null ||
      windows_status=$?
    [ "$linux_status" = "$windows_status" ] || fail "--stdin $options <$input: status differs"
    cmp -s "$work/linux.txt" "$work/windows.txt" || fail "--stdin $options <$input: output differs"
  done
done

# --lsp: a whole session through standard input and output, framed by CR LF headers.
frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
{
  frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":null,"rootUri":null,"capabilities":{}}}'
  frame '{"jsonrpc":"2.0","method":"initialized","params":{}}'
  frame '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///nowhere/x.pas","languageId":"pascal","version":1,"text":"program p;\r\nbegin\nwriteln(1+2);\r\nend.\n"}}}'
  frame '{"jsonrpc":"2.0","id":2,"method":"textDocument/formatting","params":{"textDocument":{"uri":"file:///nowhere/x.pas"},"options":{"tabSize":2,"insertSpaces":true}}}'
  frame '{"jsonrpc":"2.0","id":3,"method":"shutdown"}'
  frame '{"jsonrpc":"2.0","method":"exit"}'
} >"$work/session.lsp"
checks=$((checks + 1))
linux_status=0 windows_status=0
"$linux_korva" --lsp <"$work/session.lsp" >"$work/linux.lsp" 2>/dev/null || linux_status=$?
"$wine" "$korva_exe" --lsp <"$work/session.lsp" >"$work/windows.lsp" 2>/dev/null ||
  windows_status=$?
[ "$linux_status" = "$windows_status" ] || fail "--lsp: status $windows_status, $linux_status"
cmp -s "$work/linux.lsp" "$work/windows.lsp" || fail "--lsp: the session differs"
grep -q '"id":2,"jsonrpc":"2.0","result":\[{"newText"' "$work/windows.lsp" ||
  fail "--lsp: no edit for the formatting request"

echo "windows smoke test: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
