#!/bin/sh
# Runs the Neovim client test in a scratch directory: run.sh PATH-TO-KORVA
set -eu
command -v nvim >/dev/null || { echo "nvim not installed: skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
KORVA="$1" WORK="$work" nvim --headless --clean -c "luafile $(dirname "$0")/format_test.lua"
