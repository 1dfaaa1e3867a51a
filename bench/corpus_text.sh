# shellcheck shell=bash
# Sourced by the benchmark scripts: texts made of whole Turbo Pascal corpus files.
#
# corpus_text KORVA BYTES OUT: whole Turbo Pascal corpus files (the Free Pascal sources,
# Debian: fpc-source-3.2.2), in order, until OUT holds BYTES, joined as bench/compare.sh
# joins them: each file's closing "end." becomes "end;", so that the text is one program and
# no file's text is kept as notes after the first. A file whose formatted text the token
# guard refuses (by KORVA), or with notes after its "end.", is left out, so that every run
# formats the whole text and writes its result.
corpus_text() {
  join_corpus_files "$1" "$2" "$3" < <(find /usr/share/fpcsrc -type f \( -name '*.pas' -o -name '*.pp' \) -print0 |
    LC_ALL=C sort -z | xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' |
    tr '\0' '\n')
}

# join_corpus_files KORVA BYTES OUT: the files named on standard input, one a line, joined
# into OUT as corpus_text joins them, until OUT holds at least BYTES.
join_corpus_files() {
  local korva=$1 want=$2 out=$3 size=0 f
  : >"$out"
  while IFS= read -r f && [ "$size" -lt "$want" ]; do
    if ! "$korva" --stdin <"$f" >/dev/null 2>&1; then continue; fi
    perl -0777 -ne 'exit 1 unless s/\bend(\s*)\.(?=[\s\x1a]*\z)/end$1;/i; print' "$f" \
      >>"$out" || continue
    size=$(stat -c %s "$out")
  done
}
