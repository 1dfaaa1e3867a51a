#!/bin/sh
# The pre-commit hooks of .pre-commit-hooks.yaml, run by pre-commit itself on a throw-away
# repository: a commit with an unformatted file is stopped and the file formatted; the next
# try passes. Usage: hooks_test.sh SOURCE_DIR KORVA_BINARY
set -eu
# Skipped where pre-commit is missing, but never in CI, which installs it.
if ! command -v pre-commit >/dev/null || ! command -v git >/dev/null; then
  [ -z "${CI:-}" ] || { echo "FAIL: pre-commit or git not installed"; exit 1; }
  echo "pre-commit not installed: skipped"; exit 77
fi
source_dir=$1
korva=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" PRE_COMMIT_HOME="$scratch/cache" GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME" "$scratch/bin"
ln -s "$korva" "$scratch/bin/korva"
export PATH="$scratch/bin:$PATH"
git config --global user.email test@localhost
git config --global user.name test
git config --global init.defaultBranch main

# The hooks' repository, as a user's configuration names it.
hooks="$scratch/hooks"
git init -q "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks
rev=$(git -C "$hooks" rev-parse HEAD)

work="$scratch/work"
git init -q "$work"
cd "$work"
cat > .pre-commit-config.yaml <<YAML
repos:
  - repo: $hooks
    rev: $rev
    hooks:
      - id: korva
      - id: korva-check
YAML
printf -- '-r:u\r\n' > korva.cfg
printf 'begin\nx:=1\nend.\n' > prog.pas
printf 'begin\r\ny:=2\r\nend.\r\n' > UNIT.PP
printf 'not pascal:=1\n' > notes.txt
git add .pre-commit-config.yaml korva.cfg
git commit -qm config --no-verify
pre-commit install -t pre-commit >/dev/null

git add prog.pas UNIT.PP notes.txt
if git commit -qm "unformatted" >"$scratch/first.log" 2>&1; then
  echo "FAIL: the commit of unformatted files went through"; cat "$scratch/first.log"; exit 1
fi
expected_pas=$(printf 'BEGIN\n  X := 1\nEND.\n')
[ "$(cat prog.pas)" = "$expected_pas" ] || { echo "FAIL: prog.pas is"; cat -A prog.pas; exit 1; }
printf 'BEGIN\r\n  Y := 2\r\nEND.\r\n\032\032' | cmp -s - UNIT.PP || { echo "FAIL: UNIT.PP is"; cat -A UNIT.PP; exit 1; }
[ "$(cat notes.txt)" = "not pascal:=1" ] || { echo "FAIL: notes.txt was touched"; exit 1; }

git add prog.pas UNIT.PP
git commit -qm "formatted" >"$scratch/second.log" 2>&1 || {
  echo "FAIL: the second try was stopped"; cat "$scratch/second.log"; exit 1; }

# The check alone changes nothing and fails on an unformatted file.
printf 'begin\nz:=3\nend.\n' > other.pas
git add other.pas
if pre-commit run korva-check --files other.pas >"$scratch/check.log" 2>&1; then
  echo "FAIL: the check passed an unformatted file"; exit 1
fi
grep -q "other.pas: not formatted" "$scratch/check.log" || { cat "$scratch/check.log"; exit 1; }
[ "$(cat other.pas)" = "$(printf 'begin\nz:=3\nend.\n')" ] || { echo "FAIL: the check changed it"; exit 1; }
echo "pre-commit hooks: ok"
