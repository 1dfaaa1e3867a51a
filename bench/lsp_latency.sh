#!/usr/bin/env bash
# The cost of formatting through the language server against the filter, for documents of
# about 1 MB and 5 MB (whole corpus files, or the bundled sample repeated where the Free
# Pascal sources are missing), each as it is ("with changes") and already formatted
# ("without"): `korva --stdin --unix` as a process against one running `korva --lsp` that
# an editor drives: didOpen when the file is opened, then textDocument/formatting when it is
# saved, and textDocument/onTypeFormatting (";" typed on a middle line), each timed until the
# answer has arrived and been parsed. Prints the medians of several rounds and the ratios to
# the filter (the target for formatting: at most 2x).
#
#   bench/lsp_latency.sh [KORVA [ROUNDS]]    defaults: build/korva, 5 rounds
#
# Needs python3 (for the client).
set -euo pipefail

korva=$(realpath "${1:-build/korva}")
rounds=${2:-5}
work=$(mktemp -d /tmp/korva-lsp-latency-XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ -d /usr/share/fpcsrc ]; then
  find /usr/share/fpcsrc -type f \( -name '*.pp' -o -name '*.pas' \) -print0 | LC_ALL=C sort -z |
    xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' | tr '\0' '\n' >"$work/list"
else
  : >"$work/list"
fi
# Whole files until the document holds at least $2 bytes, each file's closing "end." made
# "end;": in one text, what follows the first closing END. would be notes, which Korva keeps
# as they are and never formats. So a file with notes after its END., and one whose result
# the token guard refuses, is left out.
make_doc() {
  local doc=$1 want=$2
  : >"$doc"
  while [ "$(stat -c %s "$doc")" -lt "$want" ]; do
    if [ -s "$work/list" ]; then
      IFS= read -r f || break
    else
      f="$(dirname "$0")/../examples/demo.pas"
    fi
    "$korva" --stdin <"$f" >/dev/null 2>&1 || continue
    perl -0777 -ne 'exit 1 unless s/\bend(\s*)\.(?=[\s\x1a]*\z)/end$1;/i; print' "$f" \
      >>"$doc" || continue
  done <"$work/list"
  # The corpus has CR LF and LF files: one form for the whole document, as an editor has.
  sed -i 's/\r$//; s/\x1a//g' "$doc"
}
make_doc "$work/doc1.pas" $((1024 * 1024))
make_doc "$work/doc5.pas" $((5 * 1024 * 1024))

python3 - "$korva" "$work" "$rounds" <<'PY'
import json, statistics, subprocess, sys, time

korva, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])

def framed(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body

def read_message(stream):
    length = 0
    while True:
        line = stream.readline()
        if line in (b"\r\n", b""):
            break
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    return json.loads(stream.read(length))

def filtered(text):
    start = time.perf_counter()
    run = subprocess.run([korva, "--stdin", "--unix"], input=text, capture_output=True)
    return time.perf_counter() - start, run

server = subprocess.Popen([korva, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

def send(message):
    server.stdin.write(framed(message))
    server.stdin.flush()

def answer(message):
    """The reply to `message`, skipping the server's own notifications."""
    send(message)
    while True:
        reply = read_message(server.stdout)
        if "id" in reply:
            return reply

answer({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"capabilities": {}}})
serial = [0]

def timed(method, params):
    serial[0] += 1
    start = time.perf_counter()
    reply = answer({"jsonrpc": "2.0", "id": serial[0], "method": method, "params": params})
    assert "result" in reply, reply
    return time.perf_counter() - start, len(reply["result"])

def as_editor_reads(text):
    """The text as an editor has it: UTF-8, or else one character per byte (Latin-1)."""
    try:
        return text.decode("utf-8")
    except UnicodeDecodeError:
        return text.decode("latin-1")

def opened(text):
    serial[0] += 1
    uri = "file:///nowhere/doc%d.pas" % serial[0]
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "pascal", "version": 1,
                                      "text": as_editor_reads(text)}}})
    return uri

print("%-28s %10s %12s %8s %14s %8s" % ("document", "filter", "formatting", "ratio",
                                         "on-type (;)", "edits"))
for size in ("1", "5"):
    raw = open("%s/doc%s.pas" % (work, size), "rb").read()
    seconds, run = filtered(raw)
    if run.returncode != 0:
        print("%s MB: refused by the filter, skipped" % size)
        continue
    for label, text in (("with changes", raw), ("without changes", run.stdout)):
        middle = text.count(b"\n") // 2
        filters, formats, types, edits = [], [], [], 0
        for _ in range(rounds):  # interleaved, so that a busy moment hits all alike
            filters.append(filtered(text)[0])
            uri = opened(text)
            seconds, edits = timed("textDocument/formatting",
                                   {"textDocument": {"uri": uri}, "options": {}})
            formats.append(seconds)
            types.append(timed("textDocument/onTypeFormatting",
                               {"textDocument": {"uri": uri}, "ch": ";", "options": {},
                                "position": {"line": middle, "character": 0}})[0])
            send({"jsonrpc": "2.0", "method": "textDocument/didClose",
                  "params": {"textDocument": {"uri": uri}}})
        f, s, t = (statistics.median(x) for x in (filters, formats, types))
        print("%-28s %8.1f ms %9.1f ms %7.2fx %11.1f ms %8d"
              % ("%.1f MB %s" % (len(text) / 1e6, label), f * 1000, s * 1000, s / f, t * 1000,
                 edits))
server.stdin.write(framed({"jsonrpc": "2.0", "id": 9999, "method": "shutdown"}))
server.stdin.write(framed({"jsonrpc": "2.0", "method": "exit"}))
server.stdin.close()
server.wait()
PY
