#!/usr/bin/env python3
"""The page in headless Chromium: each real text, formatted there, must be byte for byte what
`korva --stdin --unix` gives with the same options, and the changes it shows the hunks of
`korva --diff --unix`; refusals show their message. One load of the page formats every case
(its "#batch=" fragment).

Usage: page_test.py PAGE KORVA SOURCE_DIR
"""
import base64
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

page, korva, source_dir = sys.argv[1:4]
korva = os.path.abspath(korva)
chromium = shutil.which("chromium") or shutil.which("chromium-browser")
if not chromium:
    sys.exit("FAIL: chromium not installed (scripts/setup --ci installs it)")
if not os.access(korva, os.X_OK):
    sys.exit(f"FAIL: no native korva at {korva!r} (configure with -DKORVA_NATIVE=...)")


def in_page(cases):
    """What the page answers for each (text, options): status, result bytes, message, diff."""
    batch = [[options, base64.b64encode(text).decode(), times] for text, options, times in cases]
    fragment = urllib.parse.urlencode(
        {"batch": base64.b64encode(json.dumps(batch).encode()).decode()})
    url = "file://" + os.path.abspath(page) + "#" + fragment
    # A loaded machine may dump the page before it has compiled its code: tried thrice.
    for _ in range(3):
        with tempfile.TemporaryDirectory() as profile:
            dom = subprocess.run(
                [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--user-data-dir=" + profile, "--virtual-time-budget=30000", "--dump-dom",
                 url], capture_output=True, timeout=240).stdout.decode("utf-8", "replace")
        answers = re.search(r'<body[^>]*data-batch="([^"]*)"', dom)
        if answers:
            break
    else:
        sys.exit("FAIL: the page gave no answers:\n" + dom[-2000:])
    return [(status, base64.b64decode(result), message, base64.b64decode(diff))
            for status, result, message, diff in json.loads(base64.b64decode(answers.group(1)))]


def by_filter(text, options):
    run = subprocess.run([korva, "--stdin", "--unix", "--no-config"] + options.split(),
                         input=text, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode("latin-1")


def hunks(diff):
    """A unified diff from its first hunk on, without the headers that name the file."""
    at = diff.find(b"\n@@")
    return diff[at + 1:] if at >= 0 else b""


def by_diff(text, options):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "TEXT.PAS"), "wb") as f:
            f.write(text)
        run = subprocess.run([korva, "--diff", "--unix", "--no-config"] + options.split() +
                             ["TEXT.PAS"], cwd=folder, capture_output=True)
    return hunks(run.stdout)


cases = []
texts = [os.path.join(source_dir, "examples", "demo.pas")]
texts += sorted(glob.glob(os.path.join(source_dir, "tests", "testdata", "kept_region_*.input")))
for path in texts:
    with open(path, "rb") as f:
        text = f.read()
    if path.endswith(".input"):
        text = text.split(b"\n", 1)[1]  # the fixture's header line
    for options in ["", "-r:u -f:l -d:4", "-s:60 -y:5"]:
        cases.append((path, text, options))
# Real files, where Free Pascal's sources are installed (scripts/setup --tests): a few of
# moderate size, as the whole batch goes in one argument of the browser (at most 128 KB).
real = [p for p in sorted(glob.glob("/usr/share/fpcsrc/3.2.2/rtl/inc/*.pp"))
        if 4000 <= os.path.getsize(p) <= 12000][:3]
for path, options in zip(real, ["", "-r:u -s:78", "-d:3 -k"]):
    with open(path, "rb") as f:
        cases.append((path, f.read(), options))
# Refusals: a text whose program formatting would change, and options that are no style.
cases.append(("an open literal", b"begin s := 'abc\nend.", ""))
cases.append(("a bad option", b"begin end.", "-q"))

failures = 0
diffs = 0  # cases whose changes were compared
# A large text, as a pasted unit of many routines: one of 128 KB or more takes the engine's
# checks beside its first run where it has threads, and its steps in turn where, as in the
# page, it has none.
with open(os.path.join(source_dir, "examples", "demo.pas"), "rb") as f:
    routine = f.read().replace(b"end.", b"end;")
cases.append(("a text of 200 KB", routine, "", 200 * 1024 // len(routine) + 1))
cases = [c if len(c) == 4 else c + (1,) for c in cases]

answers = in_page([(text, options, times) for _, text, options, times in cases])
for (what, once, options, times), (status, shown, message, diff) in zip(cases, answers):
    text = once * times
    code, expected, err = by_filter(text, options)
    if code == 0 and (status, shown) == (0, expected):
        if hunks(diff) == by_diff(text, options):
            diffs += hunks(diff) != b""
            continue
        print(f"FAIL: {what} with {options!r}: the page shows other changes than --diff")
        failures += 1
        continue
    # The page shows the message the filter writes.
    if code != 0 and status != 0 and message.splitlines()[-1].split(": ")[-1] in err:
        continue
    failures += 1
    print(f"FAIL: {what} with {options!r}: page {status} {message!r}, filter {code} {err!r}")
if len(answers) != len(cases):
    failures += 1
    print(f"FAIL: {len(cases)} cases, {len(answers)} answers")
if diffs == 0:
    failures += 1
    print("FAIL: no case showed changes")
print(f"web page: {len(cases)} texts and options compared with korva --stdin, {diffs} of them "
      f"with changes also with --diff, {failures} failures")
sys.exit(1 if failures else 0)
