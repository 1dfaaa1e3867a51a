#!/usr/bin/env python3
"""Names the Turbo Pascal constructs whose layout changed when every structure came to close
what it opened, for each file given: a file that holds none of them must be formatted
exactly as before (compare_runs.sh asks this for every file that changed).

  tests/corpus/tp_constructs.py FILE...   prints "FILE: construct construct ..." per file
  tests/corpus/tp_constructs.py --formatted OLD --cap N [--step S] FILE
      also names a RECORD or OBJECT that OLD, an earlier result of FILE, has so far right
      that its fields pass the indentation cap N (line length div 2), as -s:60 gives

The constructs: a variant part (CASE inside RECORD or OBJECT), a procedural type (PROCEDURE
or FUNCTION after "=" or ":" or inside parentheses), a VAR or CONST parameter while a section
is open (a heading the text's dialect does not know, as OPERATOR in a Turbo Pascal text), a BEGIN directly inside a BEGIN or
REPEAT, a CONSTRUCTOR or DESTRUCTOR, an assembler routine with a local section, an
identifier with digits and keyword letters (CO80Type, End1), a label that ends its line, a
")" with no "(" or "[" open (a stray one, which closes nothing); and
a text that Korva reads in a later dialect (its first mark outside comments and literals is
a {$mode objfpc|delphi|delphiunicode}, a "//" comment, one of the operators += -= *= /= **
>< << >>, a "%" or "&" number or an "&" word), whose blocks are laid out as that dialect's;
a text that ends in a comment's closing brace; a text that is valid UTF-8 and holds a
character of several bytes, whose columns count characters (utf8-columns); a branch before a
conditional directive's ELSE that leaves the nesting other than its {$IF...} found it.
"""

import argparse
import re
import sys

WORDS = re.compile(r"\{[^}]*\}|\(\*.*?\*\)|'[^'\n]*'?|[A-Za-z_][A-Za-z_0-9]*|[0-9]+|:=|\S",
                   re.S)
KEYWORDS = ("BEGIN|REPEAT|CASE|RECORD|IF|THEN|WHILE|UNTIL|ELSE|DO|OBJECT|ASM|TYPE|CONST|VAR|"
            "LABEL|USES|PROCEDURE|FUNCTION|IMPLEMENTATION|END|CONSTRUCTOR|DESTRUCTOR|OF")
DIGIT_KEYWORD = re.compile(r"(?i)^(?:[A-Z_][A-Z_0-9]*[0-9](?:%s)(?![A-Z_])|(?:%s)[0-9])"
                           % (KEYWORDS, KEYWORDS))
MARKS = re.compile(r"\{[^}]*\}?|\(\*.*?(?:\*\)|\Z)|//|'[^'\n]*'?|\+=|-=|\*=|/=|\*\*|><|<<|>>"
                   r"|%[01]|&[0-7A-Za-z_]", re.S)
MODE = re.compile(r"(?i)^(?:\{|\(\*)\$MODE[ \t]+ *([A-Z_]*)")
LATER_MODES = ("OBJFPC", "DELPHI", "DELPHIUNICODE")
LABEL_AT_END = re.compile(r"(?m)^(?:[^:'{\n]|'[^'\n]*')+(?<=[^:=<>\s])\s*:[ \t]*\r?$")


def later_dialect(text):
    """Whether the first mark of the text is one of a later dialect."""
    for m in MARKS.finditer(text):
        mark = m.group(0)
        if mark.startswith(("{", "(*")):
            mode = MODE.match(mark)
            if mode:
                return mode.group(1).upper() in LATER_MODES
        elif not mark.startswith("'"):
            return True
    return False


def counts_characters(data):
    """Whether the columns of the text `data` (its bytes) count characters, not bytes."""
    try:
        return data.decode("utf-8") != data.decode("latin-1")
    except UnicodeDecodeError:
        return False


CONDITIONAL = re.compile(r"(?i)^(?:\{|\(\*)\$(IFDEF|IFNDEF|IFOPT|IF|IFC|ELSE|ELSEIF|ELSEC|ELIFC"
                         r"|ENDIF|IFEND|ENDC)(?![A-Za-z0-9_])")
OPENERS = ("BEGIN", "CASE", "RECORD", "OBJECT", "REPEAT", "ASM")
TRANSIENT = ("IF", "WHILE", "FOR", "WITH", "THEN", "ELSE", "DO", "UNTIL")


def unbalanced_branch(text):
    """Whether a branch before an ELSE of a conditional directive leaves the nesting other
    than its {$IF...} found it: the ELSE then puts the structure stack back."""
    depth = parens = 0
    section = transient = False
    at_if = []
    prev = ";"
    for tok in WORDS.findall(text):
        d = CONDITIONAL.match(tok)
        if d:
            name = d.group(1).upper()
            now = (depth, section, parens, transient)
            if name.startswith("IF") and name != "IFEND":
                at_if.append(now)
            elif at_if and name in ("ENDIF", "IFEND", "ENDC"):
                at_if.pop()
            elif at_if and now != at_if[-1]:
                return True
            continue
        if tok.startswith(("{", "(*", "'")):
            continue
        w = tok.upper()
        if w in ("(", "["):
            parens += 1
        elif w in (")", "]"):
            parens = max(0, parens - 1)
        elif w in OPENERS and not (w == "OBJECT" and prev == "OF"):
            depth += 1
            transient = False
            if w == "BEGIN":
                section = False
        elif w in ("END", "UNTIL"):
            depth = max(0, depth - 1)
            transient = w == "UNTIL"
        elif w in TRANSIENT:
            transient = True
        elif w == ";":
            transient = False
        elif parens == 0 and w in ("TYPE", "VAR", "CONST"):
            section = True
        elif parens == 0 and w in ("LABEL", "USES", "PROCEDURE", "FUNCTION", "CONSTRUCTOR",
                                   "DESTRUCTOR", "IMPLEMENTATION") and prev not in ("=", ":"):
            section = False  # a LABEL or USES list ends at its ";"
        prev = w
    return False


def constructs(text):
    found = set()
    if later_dialect(text):
        found.add("later-dialect")
    words = [w for w in WORDS.findall(text) if not w.startswith(("{", "(*", "'"))]
    upper = [w.upper() for w in words]
    stack = []  # RECORD/OBJECT, BEGIN, REPEAT, CASE as met
    parens = 0
    open_marks = 0  # open "(" and "[": a ")" with none open is a stray one
    assembler = False
    section = False  # a TYPE, VAR or CONST section is open: a heading or a block ends it
    for i, w in enumerate(upper):
        prev = upper[i - 1] if i else ";"
        if parens == 0 and w in ("TYPE", "VAR", "CONST"):
            section = True
        elif parens == 0 and w in ("PROCEDURE", "FUNCTION", "CONSTRUCTOR", "DESTRUCTOR", "BEGIN",
                                   "ASM", "IMPLEMENTATION") and prev not in ("=", ":"):
            section = False
        if w in ("(", "["):
            open_marks += 1
        elif w == "]":
            open_marks = max(0, open_marks - 1)
        elif w == ")":
            if open_marks == 0:
                found.add("stray-paren")
            open_marks = max(0, open_marks - 1)
        if w == "(":
            parens += 1
        elif w == ")":
            parens = max(0, parens - 1)
        elif w in ("RECORD", "OBJECT") and prev != "OF":
            stack.append("RECORD")
        elif w == "CASE":
            if stack and stack[-1] == "RECORD":
                found.add("variant")
            stack.append("CASE")
        elif w in ("BEGIN", "ASM"):
            if w == "BEGIN" and stack and stack[-1] in ("BEGIN", "REPEAT") and \
                    prev in ("BEGIN", "REPEAT", ";"):
                found.add("begin-in-block")
            if w == "ASM" and assembler:
                found.add("assembler-section")
            assembler = False
            stack.append("BEGIN")
        elif w == "REPEAT":
            stack.append("REPEAT")
        elif w == "UNTIL":
            if "REPEAT" in stack:
                while stack.pop() != "REPEAT":
                    pass
        elif w == "END":
            if stack:
                stack.pop()
        elif w in ("PROCEDURE", "FUNCTION"):
            if prev in ("=", ":") or parens > 0:
                found.add("procedural-type")
            assembler = False
        elif w in ("CONSTRUCTOR", "DESTRUCTOR"):
            found.add("constructor")
        elif w == "ASSEMBLER":
            assembler = True
        elif w in ("VAR", "CONST") and parens > 0 and section:
            found.add("parameter-in-section")
        elif w in ("VAR", "CONST") and assembler and parens == 0:
            assembler = "section"
        if w == "ASM" and assembler == "section":
            found.add("assembler-section")
    for w in set(words):
        if DIGIT_KEYWORD.search(w.upper()) and not w[0].isdigit():
            found.add("keyword-letters")
    code = re.sub(r"\{[^}]*\}|\(\*.*?\*\)", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text,
                  flags=re.S)
    if LABEL_AT_END.search(code):
        found.add("label-ends-line")
    # The blank that stood for the Ctrl-Z after a closing brace at the text's end is dropped
    # with every line end's: the next run writes the Ctrl-Z.
    if unbalanced_branch(text):
        found.add("unbalanced-branch")
    if text.rstrip("\x1a").endswith("}"):
        found.add("brace-at-text-end")
    return sorted(found)


def record_beyond_cap(formatted, cap, step):
    """Whether a RECORD or OBJECT of an earlier result stands so far right that its fields,
    one step in from its keyword, pass the indentation cap: it is now laid out from its line."""
    code = re.sub(r"\{[^}]*\}|\(\*.*?\*\)|'[^'\n]*'?",
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), formatted, flags=re.S)
    for line in code.split("\n"):
        for m in re.finditer(r"(?i)(?<![A-Za-z0-9_])(record|object)(?![A-Za-z0-9_])", line):
            method_pointer = m.group(1).lower() == "object" and \
                re.search(r"(?i)\bof\s*$", line[:m.start()])  # procedure ... of object
            if not method_pointer and m.start() + step > cap:
                return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--formatted", help="an earlier result of the one FILE, for the cap")
    parser.add_argument("--cap", type=int, help="the indentation cap: line length div 2")
    parser.add_argument("--step", type=int, default=2)
    args = parser.parse_args()
    for path in args.files:
        with open(path, "rb") as f:
            data = f.read()
        text = data.decode("latin-1")
        found = constructs(text)
        if counts_characters(data):
            found.append("utf8-columns")
        if args.formatted and args.cap is not None and not later_dialect(text):
            with open(args.formatted, "rb") as f:
                raw = f.read()
            try:
                formatted = raw.decode("utf-8")  # columns are characters in a UTF-8 text
            except UnicodeDecodeError:
                formatted = raw.decode("latin-1")
            if record_beyond_cap(formatted, args.cap, args.step):
                found.append("record-beyond-cap")
        print("%s: %s" % (path, " ".join(sorted(found))))


if __name__ == "__main__":
    main()
