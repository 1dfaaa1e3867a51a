#!/bin/sh
# Runs the Node client test: run.sh PATH-TO-KORVA. Its packages come from `npm ci` here.
set -eu
here="$(dirname "$0")"
command -v node >/dev/null || { echo "node not installed: skipped"; exit 77; }
[ -d "$here/node_modules" ] || { echo "no packages: run npm ci in $here; skipped"; exit 77; }
exec node "$here/client_test.mjs" "$1"
