#!/usr/bin/env python3
"""The structure check: does Korva's indentation follow the nesting of the program?

A reading of the nesting of its own, made without Korva's structure rules: blocks (BEGIN,
ASM, TRY, CASE, REPEAT, INITIALIZATION), bodies (RECORD, OBJECT, CLASS, INTERFACE, with a
record's variant part inside its body), and declaration sections. From it, the lines whose
place it knows:
  - a line that closes a construct (END, UNTIL) or stands at its column (EXCEPT, FINALLY,
    FINALIZATION, a visibility word) must stand at the column of its opener's line (for a
    RECORD or OBJECT also the column of the keyword itself, the Turbo Pascal layout);
  - a line that begins a statement or declaration (the code line before it ended in ";" or
    in an opening word) must stand one step inside the innermost construct.
Lines inside parentheses, inside ASM blocks, after THEN/ELSE/DO/":" and other continuation
lines are not judged, nor is what follows the first "END." (notes, which Korva keeps as they
are: the rest of a text whose program ends inside an {$ifdef}, say). A drifted stretch is a
run of at least DRIFT judged lines in a row that all miss. A text is in a later dialect when
it holds {$mode objfpc|delphi} or a "//" comment.

  tests/corpus/structure_check.py [--old OLD_KORVA] NEW_KORVA [--set default|d4|s60 ...]

Formats every Free Pascal source (/usr/share/fpcsrc: .pas .pp .inc .lpr) twice per option
set and build, flush left and as it is, and prints the share of judged lines that follow the
nesting, the files with a drifted stretch (Turbo Pascal and later dialect apart) and the top
causes of the stretches. A text that Korva refuses (the token guard, one that does not settle)
is left as it was and is not judged. With --list, every drifted or refused file of the new
build is named.
"""

import argparse
import collections
import copy
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

CORPUS = "/usr/share/fpcsrc"
DRIFT = 10
# Korva's message for a text it leaves as it was: the token guard refused it, it does not
# settle, it is no program text.
REFUSED = re.compile(r"F(\d{5})\.PAS(?:\(\d+\))?: [^\n]*(?:nothing written|left as it was)")
SETS = {"default": ([], 2), "d4": (["-d:4"], 4), "s60": (["-s:60"], 2)}

TOKEN = re.compile(
    r"\{[^}]*\}?|\(\*.*?(?:\*\)|$)|//[^\n]*|'(?:[^'\n]|'')*'?|&?[A-Za-z_][A-Za-z0-9_]*"
    r"|\$[0-9A-Fa-f]+|[0-9]+|[<>:]=|<>|\.\.|\S", re.S)
SECTIONS = {"TYPE", "VAR", "CONST", "LABEL", "USES", "RESOURCESTRING", "THREADVAR"}
HEADINGS = {"PROCEDURE", "FUNCTION", "CONSTRUCTOR", "DESTRUCTOR", "OPERATOR"}
VISIBILITY = {"PRIVATE", "PROTECTED", "PUBLIC", "PUBLISHED", "STRICT"}
LATER_MODE = re.compile(r"\{\$mode\s+(objfpc|delphi)", re.I)
# Conditional directives: the compiler reads one branch, so each branch is read from the
# nesting its {$IF...} found, and after {$ENDIF} the nesting is the last branch's.
CONDITIONAL = re.compile(r"(?:\{|\(\*)\$(IFDEF|IFNDEF|IFOPT|IF|IFC|ELSE|ELSEIF|ELSEC|ELIFC|ENDIF"
                         r"|IFEND|ENDC)(?![A-Za-z0-9_])", re.I)
BRANCH = {"IFDEF": "if", "IFNDEF": "if", "IFOPT": "if", "IF": "if", "IFC": "if",
          "ELSE": "else", "ELSEIF": "else", "ELSEC": "else", "ELIFC": "else",
          "ENDIF": "end", "IFEND": "end", "ENDC": "end"}


class Frame:
    # `alt`: the other column a body may be laid out from (a RECORD or OBJECT stands under its
    # keyword in a Turbo Pascal text, at its line's indentation in a later dialect's).
    def __init__(self, kind, indent, word, alt=None):
        self.kind, self.indent, self.word = kind, indent, word
        self.alt = indent if alt is None else alt


def tokens_by_line(text):
    """(indent, first token kind, [(word, column)]) per line; comments and strings dropped."""
    lines = []
    pos = 0
    pending = None  # a comment that continues on the next lines
    for raw in text.split("\n"):
        line = raw.rstrip("\r")
        indent = 0
        for c in line:
            if c == " ":
                indent += 1
            elif c == "\t":
                indent += 8
            else:
                break
        starts_in_comment = pending is not None
        toks = []
        i = 0
        if pending:
            end = line.find(pending)
            if end < 0:
                lines.append((indent, "comment", []))
                continue
            i = end + len(pending)
            pending = None
        first_kind = "comment" if starts_in_comment else None
        for m in TOKEN.finditer(line, i):
            t = m.group(0)
            if t.startswith(("{", "(*")):
                if t.startswith("{") and not t.endswith("}"):
                    pending = "}"
                elif t.startswith("(*") and (not t.endswith("*)") or len(t) < 4):
                    pending = "*)"
                first_kind = first_kind or "comment"
                d = CONDITIONAL.match(t)
                if d:
                    toks.append(("$" + BRANCH[d.group(1).upper()], m.start()))
                continue
            if t.startswith("//"):
                first_kind = first_kind or "comment"
                continue
            if t.startswith("'"):
                toks.append(("'", m.start()))
            else:
                toks.append((t.upper(), m.start()))
            first_kind = first_kind or "code"
        lines.append((indent, first_kind, toks))
    return lines


def judge(text, step):
    """(judged lines, missed lines, drifted stretches as (first line, cause))."""
    later = bool(LATER_MODE.search(text)) or "//" in re.sub(r"'[^'\n]*'|\{[^}]*\}", "", text)
    lines = tokens_by_line(text)
    flat = [(w, col, n) for n, (_, _, toks) in enumerate(lines) for (w, col) in toks]
    # The conditional directives before each token, apart from the tokens.
    directives = collections.defaultdict(list)
    code = []
    for t in flat:
        if t[0].startswith("$"):
            directives[len(code)].append(t[0])
        else:
            code.append(t)
    flat = code
    # What follows the first "END." is no program text: notes that Korva keeps as they are.
    for k in range(len(flat) - 1):
        if flat[k][0] == "END" and flat[k + 1][0] == ".":
            flat = flat[:k + 2]
            break
    stack = []
    parens = 0
    in_asm = False
    conditionals = []  # the nesting that each open {$IF...} found
    last = ";"
    judged = missed = 0
    run = []
    stretches = []
    verdict = {}
    index = 0

    def top(kinds):
        for f in reversed(stack):
            if f.kind in kinds:
                return f
        return None

    def pop_sections():
        while stack and stack[-1].kind in ("section", "list"):
            stack.pop()

    line_of_first = {}
    for k, (w, col, n) in enumerate(flat):
        line_of_first.setdefault(n, k)

    def nesting():
        return [copy.copy(f) for f in stack], parens, in_asm

    for k, (w, col, n) in enumerate(flat):
        for d in directives.get(k, ()):
            if d == "$if":
                conditionals.append(nesting())
            elif conditionals and d == "$else":
                frames, parens, in_asm = conditionals[-1]
                stack[:] = [copy.copy(f) for f in frames]
            elif conditionals:
                conditionals.pop()
        indent = lines[n][0]
        first = line_of_first[n] == k and lines[n][1] == "code"
        prev = flat[k - 1][0] if k > 0 else ";"
        nxt = flat[k + 1][0] if k + 1 < len(flat) else ""
        if first and parens == 0 and not (in_asm and w != "END"):
            want = None
            if w == "END":
                f = top(("block", "body", "unit", "variant"))
                # the record's one END closes its variant parts
                g = top(("block", "body", "unit"))
                want = (g.indent, g.alt) if g else None
            elif w == "UNTIL":
                f = top(("repeat",))
                want = f.indent if f else None
            elif w in ("EXCEPT", "FINALLY") and later:
                f = top(("block",))
                want = f.indent if f and f.word == "TRY" else None
            elif w == "FINALIZATION" and later and stack and stack[-1].kind == "unit":
                want = stack[-1].indent
            elif w in VISIBILITY and later and prev != "STRICT" and top(("body",)) \
                    and stack[-1].kind in ("body", "section"):
                want = top(("body",)).indent
            elif (last == ";" or last in ("BEGIN", "REPEAT", "TRY", "EXCEPT", "FINALLY", "OF",
                                          "INITIALIZATION", "FINALIZATION", "RECORD", "OBJECT")
                  or (last in SECTIONS and stack and stack[-1].kind == "section")) \
                    and stack and w not in SECTIONS and w not in HEADINGS and w != "BEGIN" \
                    and w not in ("ELSE", "CLASS", "IMPLEMENTATION", "INTERFACE") \
                    and w not in VISIBILITY and stack[-1].kind != "list":
                f = stack[-1]
                if f.kind in ("block", "body", "section", "unit", "repeat", "variant"):
                    want = (f.indent + step, f.alt + step)
            if want is not None:
                judged += 1
                ok = indent in want if isinstance(want, tuple) else indent == want
                if not ok:
                    missed += 1
                    run.append((n, (stack[-1].word if stack else "-") + "/" + w))
                else:
                    if len(run) >= DRIFT:
                        stretches.append(run[0])
                    run = []
        # the word's effect on the nesting
        # Brackets hold parameters too: the CONST of a property's index (Values [const Name:
        # string]) opens no section.
        if w in ("(", "["):
            parens += 1
        elif w in (")", "]"):
            parens = max(0, parens - 1)
        elif in_asm:
            if w == "END":
                in_asm = False
                if stack and stack[-1].word == "ASM":
                    stack.pop()
        elif w == ";":
            if stack and stack[-1].kind == "list":
                stack.pop()
        elif w == "BEGIN" or w == "ASM":
            pop_sections()
            stack.append(Frame("block", indent, w))
            in_asm = w == "ASM"
        elif w == "TRY" and later:
            stack.append(Frame("block", indent, w))
        elif w == "CASE":
            if stack and stack[-1].kind in ("body", "variant"):
                stack.append(Frame("variant", indent, w))
                stack[-1].alt = indent
            else:
                stack.append(Frame("block", indent, w))
        elif w == "REPEAT":
            stack.append(Frame("repeat", indent, w))
        elif w == "UNTIL":
            f = top(("repeat",))
            if f:
                while stack and stack[-1] is not f:
                    stack.pop()
                stack.pop()
        elif w == "RECORD" or (w == "OBJECT" and prev != "OF"):  # not "of object"
            stack.append(Frame("body", indent, w, col))
        elif w in ("CLASS", "INTERFACE", "DISPINTERFACE") and later and prev == "=":
            j = k + 1
            if j < len(flat) and flat[j][0] == "(":
                depth = 0
                while j < len(flat):
                    depth += flat[j][0] == "("
                    depth -= flat[j][0] == ")"
                    j += 1
                    if depth == 0:
                        break
            after = flat[j][0] if j < len(flat) else ""
            if after not in (";", "OF"):
                stack.append(Frame("body", indent, w))
        elif w == "END":
            pop_sections()
            while stack and stack[-1].kind == "variant":
                stack.pop()
            if stack and stack[-1].kind != "repeat":
                stack.pop()
        elif w in ("INITIALIZATION", "FINALIZATION") and later:
            if not (w == "FINALIZATION" and stack and stack[-1].kind == "unit"):
                stack.clear()
                stack.append(Frame("unit", indent, w))
        elif w in ("IMPLEMENTATION",) or (w == "INTERFACE" and prev != "="):
            stack.clear()
        elif w in SECTIONS and parens == 0 and prev != "CLASS":
            pop_sections()
            stack.append(Frame("list" if w in ("USES", "LABEL") else "section", indent, w))
        elif w in HEADINGS and prev not in ("=", ":", "TO", "CLASS") and parens == 0:
            pop_sections()
        elif w == "CLASS" and prev != "=":
            pop_sections()
        elif w in VISIBILITY and later and stack and stack[-1].kind == "section" \
                and top(("body",)):
            pop_sections()
        if w not in ("(", ")", "[", "]"):
            last = w if w != "'" else "x"
    if len(run) >= DRIFT:
        stretches.append(run[0])
    return judged, missed, stretches, later


def judge_file(args):
    path, step = args
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return judge(text, step)


def corpus_files():
    found = []
    for root, _, names in os.walk(CORPUS):
        for name in names:
            if name.lower().endswith((".pas", ".pp", ".inc", ".lpr")):
                found.append(os.path.join(root, name))
    return sorted(found)


def flush_left(text):
    return re.sub(rb"(?m)^[ \t]+", b"", text)


def format_copies(korva, options, files, work, flush):
    """The formatted copies, and the indexes of the texts that Korva left as they were (the
    token guard refused them, they do not settle): their layout is none of Korva's."""
    os.makedirs(work)
    for i, path in enumerate(files):
        with open(path, "rb") as f:
            text = f.read()
        with open(os.path.join(work, "F%05d.PAS" % i), "wb") as f:
            f.write(flush_left(text) if flush else text)
    run = subprocess.run([korva] + options + ["*.PAS"], cwd=work, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=False)
    refused = {int(m.group(1)) for m in REFUSED.finditer(run.stdout.decode("latin-1"))}
    return [os.path.join(work, "F%05d.PAS" % i) for i in range(len(files))], refused


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("new")
    parser.add_argument("--old")
    parser.add_argument("--set", action="append", choices=sorted(SETS))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--every", type=int, default=1, help="only every Nth file (a sample)")
    args = parser.parse_args()
    files = corpus_files()[::args.every]
    builds = [("old", args.old)] if args.old else []
    builds.append(("new", args.new))
    work = tempfile.mkdtemp(prefix="korva-structure-")
    try:
        with ProcessPoolExecutor(args.jobs) as pool:
            for set_name in args.set or ["default", "d4", "s60"]:
                options, step = SETS[set_name]
                for flush in (True, False):
                    for build, korva in builds:
                        where = os.path.join(work, "%s-%s-%d" % (set_name, build, flush))
                        outs, refused = format_copies(os.path.abspath(korva), options, files,
                                                      where, flush)
                        results = list(pool.map(judge_file, [(o, step) for o in outs],
                                                chunksize=64))
                        report(set_name, build, flush, files, results, refused, args.list)
                        shutil.rmtree(where)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(set_name, build, flush, files, results, refused, list_files):
    kept = [r for i, r in enumerate(results) if i not in refused]
    judged = sum(r[0] for r in kept)
    missed = sum(r[1] for r in kept)
    drifted = {"tp": 0, "later": 0}
    count = {"tp": 0, "later": 0}
    causes = collections.Counter()
    for i, (path, (_, _, stretches, later)) in enumerate(zip(files, results)):
        kind = "later" if later else "tp"
        count[kind] += 1
        if i in refused:
            if list_files and build == "new":
                print("    refused %s (%s): left as it was" % (path, kind))
            continue
        if stretches:
            drifted[kind] += 1
            for line, cause in stretches:
                causes[cause] += 1
            if list_files and build == "new":
                print("    drifted %s (%s) line %d: %s" % (path, kind, stretches[0][0] + 1,
                                                            stretches[0][1]))
    print("%-7s %-3s %-10s follows %6.2f %% of %d judged lines; drifted: %d of %d TP files,"
          " %d of %d later-dialect files; %d refused, left as they were" % (
              set_name, build, "flush-left" if flush else "as-is",
              100.0 * (judged - missed) / max(judged, 1), judged, drifted["tp"], count["tp"],
              drifted["later"], count["later"], len(refused)))
    if causes:
        print("    top causes: " + ", ".join("%s %d" % c for c in causes.most_common(6)))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
