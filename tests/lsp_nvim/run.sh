#!/bin/sh
# Runs the Neovim client tests in a scratch directory: run.sh PATH-TO-KORVA. The second runs
# the README's own Neovim snippet, which starts `korva` from the PATH.
set -eu
command -v nvim >/dev/null || { echo "nvim not installed: skipped"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
korva="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HELPERS="$here/helpers.lua"
KORVA="$korva" WORK="$work" nvim --headless --clean -c "luafile $here/format_test.lua"
mkdir "$work/snippet"
PATH="$(dirname "$korva"):$PATH" KORVA="$korva" README="$here/../../README.md" \
  WORK="$work/snippet" nvim --headless --clean -c "luafile $here/readme_snippet_test.lua"
