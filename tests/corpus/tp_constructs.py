#!/usr/bin/env python3
"""Names the Turbo Pascal constructs whose layout changed when every structure came to close
what it opened, for each file given: a file that holds none of them must be formatted
exactly as before (compare_runs.sh asks this for every file that changed).

  tests/corpus/tp_constructs.py FILE...   prints "FILE: construct construct ..." per file

The constructs: a variant part (CASE inside RECORD or OBJECT), a procedural type (PROCEDURE
or FUNCTION after "=" or ":" or inside parentheses), a BEGIN directly inside a BEGIN or
REPEAT, a CONSTRUCTOR or DESTRUCTOR, an assembler routine with a local section, an
identifier with digits and keyword letters (CO80Type, End1), a label that ends its line.
"""

import re
import sys

WORDS = re.compile(r"\{[^}]*\}|\(\*.*?\*\)|'[^'\n]*'?|[A-Za-z_][A-Za-z_0-9]*|[0-9]+|:=|\S",
                   re.S)
KEYWORDS = ("BEGIN|REPEAT|CASE|RECORD|IF|THEN|WHILE|UNTIL|ELSE|DO|OBJECT|ASM|TYPE|CONST|VAR|"
            "LABEL|USES|PROCEDURE|FUNCTION|IMPLEMENTATION|END|CONSTRUCTOR|DESTRUCTOR|OF")
DIGIT_KEYWORD = re.compile(r"(?i)^(?:[A-Z_][A-Z_0-9]*[0-9](?:%s)(?![A-Z_])|(?:%s)[0-9])"
                           % (KEYWORDS, KEYWORDS))
LABEL_AT_END = re.compile(r"(?m)^[^:'{\n]*[^:=<>'\s]\s*:[ \t]*\r?$")


def constructs(text):
    found = set()
    words = [w for w in WORDS.findall(text) if not w.startswith(("{", "(*", "'"))]
    upper = [w.upper() for w in words]
    stack = []  # RECORD/OBJECT, BEGIN, REPEAT, CASE as met
    parens = 0
    assembler = False
    for i, w in enumerate(upper):
        prev = upper[i - 1] if i else ";"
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
    return sorted(found)


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        print("%s: %s" % (path, " ".join(constructs(text))))


if __name__ == "__main__":
    main()
