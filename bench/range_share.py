#!/usr/bin/env python3
"""The share of random range selections that get their change from `korva --lsp`.

Over random 10-line selections of the Free Pascal sources: a selection "has a change" when
whole-document formatting changes one of its lines; it "gets" it when range formatting
answers with an edit there. Also checks that no line outside a selection ever changes.

    bench/range_share.py [KORVA [SELECTIONS [SEED]]]    defaults: build/korva, 400, 20
"""
import json, os, random, subprocess, sys

korva = sys.argv[1] if len(sys.argv) > 1 else "build/korva"
count = int(sys.argv[2]) if len(sys.argv) > 2 else 400
random.seed(int(sys.argv[3]) if len(sys.argv) > 3 else 20)
root = "/usr/share/fpcsrc"
files = sorted(os.path.join(d, f) for d, _, names in os.walk(root) for f in names
               if f.lower().endswith((".pas", ".pp", ".inc")))

server = subprocess.Popen([korva, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
serial = 0

def send(message):
    body = json.dumps(message).encode()
    server.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    server.stdin.flush()

def read():
    length = 0
    while True:
        line = server.stdout.readline()
        if line in (b"\r\n", b""):
            break
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    return json.loads(server.stdout.read(length))

def request(method, params):
    global serial
    serial += 1
    send({"jsonrpc": "2.0", "id": serial, "method": method, "params": params})
    while True:
        reply = read()
        if reply.get("id") == serial:
            return reply

request("initialize", {"capabilities": {"general": {"positionEncodings": ["utf-8"]}}})

def lines_touched(edits):
    touched = set()
    for edit in edits:
        start, end = edit["range"]["start"], edit["range"]["end"]
        last = end["line"] if end["character"] > 0 or end["line"] == start["line"] else end["line"] - 1
        touched.update(range(start["line"], last + 1))
    return touched

def apply(text, edits):
    starts = [0] + [i + 1 for i, c in enumerate(text) if c == 10]
    out, at = bytearray(), 0
    for edit in edits:
        begin = starts[edit["range"]["start"]["line"]] + edit["range"]["start"]["character"]
        end = starts[edit["range"]["end"]["line"]] + edit["range"]["end"]["character"]
        out += text[at:begin] + edit["newText"].encode()
        at = end
    return bytes(out + text[at:])

with_change = got = outside_changed = 0
tried = 0
while tried < count:
    text = open(random.choice(files), "rb").read().replace(b"\r\n", b"\n")
    try:
        text.decode("utf-8")
    except UnicodeDecodeError:
        continue
    lines = text.split(b"\n")
    if len(lines) < 30:
        continue
    serial += 1
    uri = "file:///nowhere/doc%d.pas" % serial
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
        "uri": uri, "languageId": "pascal", "version": 1, "text": text.decode("utf-8")}}})
    whole = request("textDocument/formatting", {"textDocument": {"uri": uri}, "options": {}})
    if "result" not in whole:
        continue  # refused: no selection of it can change
    first = random.randrange(len(lines) - 11)
    selected = set(range(first, first + 10))
    tried += 1
    if not (lines_touched(whole["result"]) & selected):
        continue
    with_change += 1
    answer = request("textDocument/rangeFormatting", {"textDocument": {"uri": uri}, "options": {},
        "range": {"start": {"line": first, "character": 0},
                  "end": {"line": first + 10, "character": 0}}})
    edits = answer.get("result", [])
    if edits:
        got += 1
    after = apply(text, edits).split(b"\n")
    # Lines before the selection keep their numbers; those after it are counted from the end.
    if after[:first] != lines[:first] or after[len(after) - (len(lines) - first - 10):] != \
            lines[first + 10:]:
        outside_changed += 1
    send({"jsonrpc": "2.0", "method": "textDocument/didClose",
          "params": {"textDocument": {"uri": uri}}})

print("selections: %d, with a change: %d, that got it: %d (%.1f%%), outside lines changed: %d"
      % (tried, with_change, got, 100.0 * got / max(with_change, 1), outside_changed))
