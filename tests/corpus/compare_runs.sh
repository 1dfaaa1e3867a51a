#!/usr/bin/env bash
# Compares two builds of korva over the whole corpus (the Turbo-Pascal-compatible Free Pascal
# sources) under each option set of the corpus test: for every file, the one-run result of
# each build and what a second run of the same build makes of it. Prints per option set how
# many files the second run still moves, and fails when the new build
#   - gives any file whose one-run result was stable under the old build other bytes, unless
#     the file holds one of the constructs that tp_constructs.py names or its change has one
#     of the causes below (those are counted by construct or cause), or
#   - leaves any file whose second run moves it.
# The blanks at the line ends of the old build's results are dropped before they are
# compared: no line that Korva writes ends in one now. A run that settles a text reads its
# predecessor's result without them, and the old build read them, so two causes come from the
# line ends themselves:
#   settled-without-blanks  the old build leaves the new result as it is (its line-end blanks
#                           aside) and it has no more lines than the old one (the wrap pass
#                           never joins lines, so a cut too many would stay): both are settled
#                           by the same rules, the new one reached through lines without end
#                           blanks. A line whose end blank brought
#                           it to the limit keeps the next piece (the old settling run cut it
#                           off), and a condition continued after an IF, WHILE or UNTIL at
#                           a line end starts where that column stands without the blank (one
#                           column left).
#   label-cut               the new result holds a case label that ends its line (the wrap
#                           pass cut after its colon): its statement goes one step deeper than
#                           the label, as for a label that ends its line in the source.
#
#   tests/corpus/compare_runs.sh OLD_KORVA NEW_KORVA [SET...]   (SET: a name below)
#
# Needs the Free Pascal sources (Debian: fpc-source-3.2.2).
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
shift 2
here=$(dirname "$(realpath "$0")")
corpus_root=/usr/share/fpcsrc
work=$(mktemp -d /tmp/korva-runs-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The corpus test's option sets: a name, then the options.
sets=(
  "Defaults|"
  "Cases|-r:u -f:l -p:u -t:l -v:u"
  "CompactStep4|-k -d:4"
  "NoIndentNoWords|-d:0 -w"
  "Wrap60|-s:60"
  "Wrap40Column30Step3|-s:40 -y:30 -d:3"
)

if [ $# -gt 0 ]; then
  chosen=()
  for entry in "${sets[@]}"; do
    for want in "$@"; do [ "${entry%%|*}" = "$want" ] && chosen+=("$entry"); done
  done
  sets=("${chosen[@]}")
fi

# The corpus: .pas, .pp and .inc files without "//" and without {$mode objfpc|delphi},
# copied under short names of their own.
mkdir "$work/src"
find "$corpus_root" -type f \( -name '*.pas' -o -name '*.pp' -o -name '*.inc' \) -print0 |
  LC_ALL=C sort -z |
  xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' |
  tr '\0' '\n' >"$work/corpus.lst"
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$work/src/$(printf 'F%04d.PAS' "$n")"
done <"$work/corpus.lst"

drop_line_end_blanks() {
  sed -i -e 's/[ \t]*\r$/\r/' -e 's/[ \t]*$//' -e 's/[ \t]*\x1a/\x1a/' "$1"
}

# run KORVA OPTIONS FROM TO: copies the .PAS files of FROM to TO and formats them there.
run() {
  local korva=$1 options=$2 from=$3 to=$4
  mkdir "$to"
  cp "$from"/*.PAS "$to"
  # shellcheck disable=SC2086  # the options are words
  # Status 2 tells of a message: a text that the token guard refuses stays as it was.
  local status=0
  (cd "$to" && "$korva" $options '*.PAS' >/dev/null) || status=$?
  [ "$status" -le 2 ] || { echo "korva failed ($status) in $to" >&2; exit 2; }
}

# line_end_cause FILE: the cause of the new result's change that comes from the line ends
# (see above), or nothing.
line_end_cause() {
  local b=$1 check=$d/check
  rm -rf "$check"
  mkdir "$check"
  cp "$d/new1/$b" "$check/"
  # shellcheck disable=SC2086  # the options are words
  (cd "$check" && "$old" $options "$b" >/dev/null) || true
  drop_line_end_blanks "$check/$b"
  if cmp -s "$check/$b" "$d/new1/$b" &&
    [ "$(wc -l <"$d/new1/$b")" -le "$(wc -l <"$d/old1s/$b")" ]; then
    echo settled-without-blanks
  elif python3 "$here/tp_constructs.py" "$d/new1/$b" | grep -qw label-ends-line; then
    echo label-cut
  fi
}

# cap_options OPTIONS OLD_RESULT: what tp_constructs.py needs to tell a record laid out from
# its line now because its fields would pass the indentation cap (none with -k or -d:0).
cap_options() {
  local cap=127 step=2 o
  for o in $1; do
    case $o in
      -s:*) cap=$((${o#-s:} / 2)) ;;
      -d:*) step=${o#-d:} ;;
      -k) return ;;
    esac
  done
  [ "$step" -gt 0 ] && echo "--formatted $2 --cap $cap --step $step"
}

failed=0
printf '%-20s %6s %12s %12s %10s %10s\n' "options" "files" "moved: old" "moved: new" "kept" "changed"
for entry in "${sets[@]}"; do
  name=${entry%%|*} options=${entry#*|}
  d=$work/$name
  mkdir "$d"
  run "$old" "$options" "$work/src" "$d/old1"
  run "$old" "$options" "$d/old1" "$d/old2"
  cp -r "$d/old1" "$d/old1s"
  for f in "$d"/old1s/*.PAS; do drop_line_end_blanks "$f"; done
  run "$new" "$options" "$work/src" "$d/new1"
  run "$new" "$options" "$d/new1" "$d/new2"
  moved_old=0 moved_new=0 kept=0 changed=0
  declare -A causes=()
  for f in "$work"/src/*.PAS; do
    b=$(basename "$f")
    if cmp -s "$d/old1/$b" "$d/old2/$b"; then
      if cmp -s "$d/old1s/$b" "$d/new1/$b"; then
        kept=$((kept + 1))
      else
        # shellcheck disable=SC2046  # the options are words
        held=$(python3 "$here/tp_constructs.py" $(cap_options "$options" "$d/old1/$b") "$f" |
          sed 's/^[^:]*: *//')
        [ -n "$held" ] || held=$(line_end_cause "$b")
        if [ -n "$held" ]; then
          changed=$((changed + 1))
          for c in $held; do causes[$c]=$((${causes[$c]:-0} + 1)); done
        else
          echo "$name: $b ($(sed -n "$((10#${b:1:4}))p" "$work/corpus.lst")) was stable, now differs" >&2
          failed=1
        fi
      fi
    else
      moved_old=$((moved_old + 1))
      cmp -s "$d/old1s/$b" "$d/new1/$b" || changed=$((changed + 1))
    fi
    if ! cmp -s "$d/new1/$b" "$d/new2/$b"; then
      moved_new=$((moved_new + 1))
      echo "$name: $b ($(sed -n "$((10#${b:1:4}))p" "$work/corpus.lst")) still moves" >&2
      failed=1
    fi
  done
  printf '%-20s %6d %12d %12d %10d %10d\n' "$name" "$n" "$moved_old" "$moved_new" "$kept" "$changed"
  for c in "${!causes[@]}"; do printf '    changed, holding %s: %d\n' "$c" "${causes[$c]}"; done
  rm -rf "$d"
done
exit $failed
