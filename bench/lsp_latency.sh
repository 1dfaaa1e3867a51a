#!/usr/bin/env bash
# The cost of formatting through the language server against the filter: one document of
# about 1 MB (whole corpus files, or the bundled sample repeated where the Free Pascal
# sources are missing), formatted by `korva --stdin --unix` as a process, and sent to one
# running `korva --lsp` as an editor does: didOpen when the file is opened, then
# textDocument/formatting when it is saved, timed until the answer has arrived and been
# parsed. Prints the medians of several rounds and the ratios to the filter, for the
# formatting request alone (what a save waits for; the target is at most 2x) and with the
# didOpen of the whole text before it.
#
#   bench/lsp_latency.sh [KORVA [ROUNDS]]    defaults: build/korva, 7 rounds
#
# Needs python3 (for the client).
set -euo pipefail

korva=$(realpath "${1:-build/korva}")
rounds=${2:-7}
work=$(mktemp -d /tmp/korva-lsp-latency-XXXXXX)
trap 'rm -rf "$work"' EXIT
doc="$work/doc.pas"
want=$((1024 * 1024))

# Whole files until the document holds at least 1 MB.
if [ -d /usr/share/fpcsrc ]; then
  find /usr/share/fpcsrc -type f -name '*.pp' -print0 | LC_ALL=C sort -z |
    xargs -0 grep -L -Z -i -E '//|\{\$mode[[:space:]]+(objfpc|delphi)' | tr '\0' '\n' >"$work/list"
else
  : >"$work/list"
fi
: >"$doc"
while [ "$(stat -c %s "$doc")" -lt "$want" ]; do
  if [ -s "$work/list" ]; then
    IFS= read -r f || break
  else
    f="$(dirname "$0")/../examples/demo.pas"
  fi
  cat "$f" >>"$doc"
done <"$work/list"
# The corpus has CR LF and LF files: one form for the whole document, as an editor has.
sed -i 's/\r$//; s/\x1a//g' "$doc"
echo "document: $(stat -c %s "$doc") bytes, $(wc -l <"$doc") lines"

python3 - "$korva" "$doc" "$rounds" <<'PY'
import json, statistics, subprocess, sys, time

korva, path, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(path, "rb").read()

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

def filter_seconds():
    start = time.perf_counter()
    run = subprocess.run([korva, "--stdin", "--unix"], input=text, capture_output=True)
    elapsed = time.perf_counter() - start
    assert run.returncode == 0, run.stderr
    return elapsed

server = subprocess.Popen([korva, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
server.stdin.write(framed({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                           "params": {"capabilities": {}}}))
server.stdin.flush()
read_message(server.stdout)

def send(message):
    server.stdin.write(framed(message))
    server.stdin.flush()

def server_seconds(round_no):
    """Seconds of didOpen + formatting, and of the formatting request alone."""
    uri = "file:///nowhere/doc%d.pas" % round_no
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "pascal", "version": 1,
                                      "text": text.decode("utf-8", "replace")}}})
    # An unknown method is answered at once, so its answer marks the document as read.
    send({"jsonrpc": "2.0", "id": "ping%d" % round_no, "method": "korva/ping"})
    read_message(server.stdout)
    opened = time.perf_counter()
    send({"jsonrpc": "2.0", "id": round_no + 1, "method": "textDocument/formatting",
          "params": {"textDocument": {"uri": uri}, "options": {}}})
    reply = read_message(server.stdout)
    end = time.perf_counter()
    assert "result" in reply, reply
    return end - start, end - opened, len(reply["result"])

filters, servers, requests, edits = [], [], [], 0
for round_no in range(rounds):  # interleaved, so that a busy moment hits both alike
    filters.append(filter_seconds())
    seconds, request, edits = server_seconds(round_no)
    servers.append(seconds)
    requests.append(request)
server.stdin.write(framed({"jsonrpc": "2.0", "id": 9999, "method": "shutdown"}))
server.stdin.write(framed({"jsonrpc": "2.0", "method": "exit"}))
server.stdin.close()
server.wait()

f, s, r = (statistics.median(x) for x in (filters, servers, requests))
print("korva --stdin --unix:                %6.1f ms (median of %d)" % (f * 1000, rounds))
print("korva --lsp, the formatting request: %6.1f ms, %.2fx (%d edits; target: at most 2x)"
      % (r * 1000, r / f, edits))
print("korva --lsp, didOpen + formatting:   %6.1f ms, %.2fx" % (s * 1000, s / f))
PY
