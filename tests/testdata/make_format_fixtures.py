#!/usr/bin/env python3
"""Writes the golden fixtures of the format pass, the structure stack and the spacing rules.

Every expected output below was worked out by hand from the formatting rules, never taken from
a run of korva: a fixture that fails means the program and the rules disagree. Run this script
from any directory after changing a case; it rewrites only the files it names.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
EOF_CHAR = "\x1a"


def crlf(*lines):
    return "\r\n".join(lines)


def fixture(name, options, source, expected, idempotent=True):
    header = "korva: " + options + (" | idempotent" if idempotent else "") + "\n"
    with open(os.path.join(HERE, name + ".input"), "wb") as f:
        f.write((header + source).encode("latin-1"))
    with open(os.path.join(HERE, name + ".golden"), "wb") as f:
        f.write(expected.encode("latin-1"))


# --- Line ends: every break comes out as CR LF; a break that is the last character stays.
fixture("format_line_ends_crlf", "-w", "one;\r\ntwo;\r\nthree;", "one;\r\ntwo;\r\nthree;")
fixture("format_line_ends_lf", "-w", "one;\ntwo;\nthree;\n", "one;\r\ntwo;\r\nthree;\n")
fixture("format_line_ends_cr", "-w", "one;\rtwo;\rthree;\r", "one;\r\ntwo;\r\nthree;\r")
fixture("format_line_ends_mixed", "-w", "a;\r\nb;\nc;\rd;", "a;\r\nb;\r\nc;\r\nd;")
# LF CR and CR CR LF are two breaks each: an extra blank line.
fixture("format_line_ends_doubled", "-w", "a;\n\rb;\r\r\nc;", "a;\r\n\r\nb;\r\n\r\nc;")

# --- Leading whitespace: tabs count 8; the first line keeps its own; the cap is 127.
fixture("format_leading_tab", "-w", "a;\r\n\t  b;", "a;\r\n" + " " * 10 + "b;")
fixture("format_first_line_whitespace", "-w", "\t  a;\r\n  b;", "\t  a;\r\n  b;")
fixture("format_indent_cap", "-w", "a;\r\n" + " " * 200 + "b;", "a;\r\n" + " " * 127 + "b;")

# --- Blank lines: indentation of the block, or their own whitespace with an empty stack.
fixture("format_blank_line_in_block", "-w",
        crlf("begin", "x;", "", "y;", "end."),
        crlf("begin", "  x;", "", "  y;", "end."))
fixture("format_blank_line_own_whitespace", "-w",
        crlf("a;", "    ", "\t", "b;"),
        crlf("a;", "", "", "b;"))

# --- End of the text.
# The word collection takes the last letter, so the end-of-file character follows it.
fixture("format_last_word_gets_ctrl_z", "-w", "a;\r\nb:=cd", "a;\r\nb := cd" + EOF_CHAR)
# A last symbol is still the lookahead: appended untouched, no blank before the "+".
fixture("format_last_char_untouched", "-w", "a;\r\nb:=c+", "a;\r\nb := c+")
fixture("format_final_ctrl_z", "-w", "a;\r\nb;" + EOF_CHAR, "a;\r\nb;")
fixture("format_final_ctrl_z_after_line_break", "-w", "a;\r\n" + EOF_CHAR,
        "a;\r\n" + EOF_CHAR * 2)
# The empty last line keeps the block's indentation; one Ctrl-Z through the symbol rules,
# one appended at the end.
fixture("format_text_ending_crlf", "-w", "begin\r\nx;\r\n",
        "begin\r\n  x;\r\n" + EOF_CHAR * 2)
fixture("format_one_character_text", "-w", "x", "x")
fixture("format_one_character_then_ctrl_z", "-w", "x" + EOF_CHAR, "x")
fixture("format_empty_file", "-w", "", "")
# No line that a run writes ends in a blank or a tab, the last one neither.
fixture("format_trailing_blanks_dropped", "-w", "a;   \r\nb;  ", "a;\r\nb;")
# Blanks that end a literal left open at its line end belong to it; a comment's may go.
fixture("format_open_literal_keeps_its_blanks", "-w",
        "a := 'x  \r\nb;  { c  \r\n d }  \r\ne := '' '' ;  ",
        "a := 'x  \r\nb;  { c\r\n d }\r\ne := '' '' ;")

# --- Literals and comments are copied untouched.
fixture("format_unclosed_comment", "-w", "a; {x\r\n b:=c;", "a; {x\r\n b:=c;")
fixture("format_unclosed_literal", "-w", "a := 'x\r\nb:=c;", "a := 'x\r\nb:=c;")
fixture("format_doubled_apostrophe_literal", "-w", "s:='it''s }x';", "s := 'it''s }x';")
fixture("format_brace_comment_blank_after", "-w",
        "{c}x;{d} y;{e}\r\nz", "{c} x; {d} y; {e}\r\nz" + EOF_CHAR)
fixture("format_brace_comment_blank_after_compact", "-w -k",
        "{c}x;{d} y;{e}\r\nz", "{c}x;{d} y;{e}\r\nz" + EOF_CHAR)
# The star of "(*" never closes it: "(*)" opens a comment, as the compiler reads it.
fixture("format_paren_star_opens_comment", "-w", "a(*)b:=cd *) x:=1;\r\n",
        "a (*)b:=cd *) x := 1;\r\n" + EOF_CHAR + EOF_CHAR)
fixture("format_comment_continuation_lines", "-w",
        crlf("begin", "{ one", "      two }", "x;", "end."),
        crlf("begin", "  { one", "  two }", "  x;", "end."))

# --- Comment column: lines that begin with a comment of either kind; never the first line,
# never a comment in the middle of a line, never a plain "(" or a "(" inside a comment.
fixture("format_comment_column_brace", "-w -y:5",
        crlf("{a}", "begin", "{c}", "x; {d}", "end."),
        crlf("{a}", "begin", "    {c}", "  x; {d}", "end."))
fixture("format_comment_column_paren_star", "-w -y:5",
        crlf("begin", "(* c *)", "(x);", "end."),
        crlf("begin", "    (* c *)", "  (x);", "end."))
fixture("format_comment_column_paren_inside_comment", "-w -y:5",
        crlf("begin", "{ open", "(* inside", "}", "end."),
        crlf("begin", "    { open", "  (* inside", "  }", "end."))

# --- Structure stack.
fixture("stack_worked_example_one", "-w",
        crlf("var", "x: integer;", "begin", "while x > 0 do", "begin", "if x > 5 then",
             "x := x - 2", "else", "x := x - 1;", "end;", "repeat", "x := x + 1;",
             "until x = 3;", "end."),
        crlf("var", "  x: integer;", "begin", "  while x > 0 do", "  begin", "    if x > 5 then",
             "      x := x - 2", "    else", "      x := x - 1;", "  end;", "  repeat",
             "    x := x + 1;", "  until x = 3;", "end."))
fixture("stack_worked_example_two", "-w",
        crlf("type", "R = record", "a: integer;", "end;", "begin", "if a and", "b then",
             "x := 1;", "case x of", "1: y := 2;", "else", "y := 3;", "end;", "end."),
        crlf("type", "  R = record", "        a: integer;", "      end;", "begin", "  if a and",
             "     b", "  then", "    x := 1;", "  case x of", "    1: y := 2;", "    else",
             "      y := 3;", "  end;", "end."))
fixture("stack_record_compact", "-w -k",
        crlf("type", "R = record", "a: integer;", "end;"),
        crlf("type", "  R = record", "    a: integer;", "  end;"))
# A block directly inside a block is indented inside it: BEGIN closes no END entry.
fixture("stack_begin_inside_begin", "-w",
        crlf("begin", "begin", "x;", "end;", "   end."),
        crlf("begin", "  begin", "    x;", "  end;", "end."))
fixture("stack_closing_word_mid_line", "-w",
        crlf("begin", "x := 1; end;"),
        crlf("begin", "  x := 1;", "end;"))
fixture("stack_closing_word_same_line", "-w", "begin x := 1 end", "begin x := 1 end" + EOF_CHAR)
fixture("stack_procedural_type_in_var", "-w",
        crlf("var", "p: procedure;", "q: integer;", "begin", "end."),
        crlf("var", "  p: procedure;", "  q: integer;", "begin", "end."))
# A VAR or CONST parameter opens no section: the next line keeps its own whitespace.
fixture("stack_var_in_parameter_list", "-w",
        crlf("procedure p(var a: integer;", "            const b: integer);", "begin", "end;"),
        crlf("procedure p (var a: integer;", "            const b: integer);", "begin", "end;"))
# ... nor does it close a section that is on top.
fixture("stack_var_in_parens_opens_nothing", "-w",
        crlf("const", "c = f(var", "d);", "e = 1;"),
        crlf("const", "  c = f (var", "  d);", "  e = 1;"))
# The record's one END closes its variant part with it.
fixture("stack_case_inside_record", "-w",
        crlf("type", "R = record", "case integer of", "0: (a: integer);", "1: (b: char);",
             "end;", "x = integer;", "begin", "end."),
        crlf("type", "  R = record", "        case integer of", "          0: (a: integer);",
             "          1: (b: char);", "      end;", "  x = integer;", "begin",
             "end."))
# A CASE with an empty stack below it: its labels open no entries; its ELSE is still placed.
fixture("stack_case_at_top_level", "-w",
        crlf("case x of", "1: y(", "z);", "else", "w;", "end;"),
        crlf("case x of", "  1: y (", "  z);", "  else", "    w;", "end;"))
fixture("stack_if_two_blanks", "-w",
        crlf("begin", "if  a and", "b then", "x;", "end."),
        crlf("begin", "  if  a and", "      b", "  then", "    x;", "end."))
# The letters of an identifier that holds digits are no keyword: End1 closes nothing.
fixture("stack_end1_is_an_identifier", "-w",
        crlf("begin", "x := End1;", "y;"),
        crlf("begin", "  x := End1;", "  y;"))
# Nor is a keyword after the digits of an identifier, which is never split.
fixture("stack_co80type_stays_whole", "-w",
        crlf("type", "Co80Type = object", "x: integer;", "end;"),
        crlf("type", "  Co80Type = object", " " * 15 + "x: integer;", " " * 13 + "end;"))
fixture("stack_item2end_stays_whole", "-w",
        crlf("begin", "x := Item2End;", "y;", "end."),
        crlf("begin", "  x := Item2End;", "  y;", "end."))
fixture("stack_structure_off", "-w -d:0",
        crlf("  begin", "if x then", "\t  y:=1;", "    end."),
        crlf("  begin", "if x then", " " * 10 + "y := 1;", "    end."))
fixture("stack_keywords_in_any_case", "-w",
        crlf("BEGIN", "x;", "EnD."),
        crlf("BEGIN", "  x;", "EnD."))
fixture("stack_default_options", "",
        crlf("program p;", "var", "i: integer;", "begin", "writeln('begin', i);", "end."),
        crlf("Program p;", "Var", "  i: Integer;", "Begin", "  WriteLn ('begin', i);", "End."))

STEP_SOURCE = crlf("begin", "if x then", "begin", "y;", "end;", "end.")
for step in (1, 4, 10):
    pad = " " * step
    fixture("stack_indent_step_%d" % step, "-w -d:%d" % step, STEP_SOURCE,
            crlf("begin", pad + "if x then", pad + "begin", pad * 2 + "y;", pad + "end;", "end."))

# --- More of the same areas.
fixture("format_comment_column_one", "-w -y:1",
        crlf("begin", "{c}", "end."), crlf("begin", "{c}", "end."))
# Three passes: the third, a format pass again, keeps the "(*" line at the column.
fixture("format_comment_column_paren_star_wrapped", "-w -s:40 -y:5",
        crlf("begin", "(* c *)", "(x);", "end."),
        crlf("begin", "    (* c *)", "  (x);", "end."))
# Each letter part of an identifier with digits is looked up on its own: "Str" is a
# procedure, "Int" a function.
fixture("format_identifier_parts_converted", "-p:u -f:l",
        "n := Str2Int(s);", "n := STR2int (s);")

# --- Columns are characters in a text that is valid UTF-8 with characters of several bytes:
# each "äöü" counts three columns, so lines fit and cuts fall where the editor shows them.
def utf8(text):
    """The UTF-8 bytes of `text`, as the one-byte characters that fixture() writes."""
    return text.encode("utf-8").decode("latin-1")


UMLAUTS = " ".join(["äöü"] * 15)
DASHES = "{ Größe-Fläche-Länge-Breite-Höhe-Tiefe-Weite-Maß-Güte-Stärke }"
# 59 columns (66 bytes) fit; the literal is cut after its 12th "äöü" (column 56, the 13th
# would end at 60); the comment after "Güte-" (column 56, "Stärke " would end at 63).
fixture("wrap_utf8_counts_characters", "-s:60 -w",
        utf8(crlf("begin", "WriteLn('Köln'); { Grüße über die Straße über den Fluß }",
                  "x := '" + UMLAUTS + "';", DASHES, "end.")),
        utf8(crlf("begin", "  WriteLn ('Köln'); { Grüße über die Straße über den Fluß }",
                  "  x := '" + " ".join(["äöü"] * 12) + " '", "  + 'äöü äöü äöü';",
                  "  { Größe-Fläche-Länge-Breite-Höhe-Tiefe-Weite-Maß-Güte-", "  Stärke }",
                  "end.")))
# One Latin-1 byte makes the text no UTF-8: every byte is a column again, so "äöü " takes
# seven and the cuts come earlier.
fixture("wrap_invalid_utf8_counts_bytes", "-s:60 -w",
        "{ caf\xe9 }\r\n" + utf8(crlf("begin", "x := '" + UMLAUTS + "';", DASHES, "end.")),
        "{ caf\xe9 }\r\n" + utf8(crlf("begin", "  x := '" + " ".join(["äöü"] * 7) + " '",
                                      "  + '" + " ".join(["äöü"] * 7) + " '", "  + 'äöü';",
                                      "  { Größe-Fläche-Länge-Breite-Höhe-Tiefe-Weite-Maß-",
                                      "  Güte-Stärke }", "end.")))
# With a comment column: a comment line stands at column 9 and is cut there when its
# characters reach the line length (39 columns with "Maß-", 43 bytes).
fixture("format_comment_column_utf8_wrapped", "-s:40 -y:9 -w",
        utf8(crlf("begin", "{ Grüße }", "x := '" + " ".join(["äöü"] * 9) + "'; { Maß }",
                  "   { Fläche-Länge-Breite-Höhe-Maß-Tiefe }", "end.")),
        utf8(crlf("begin", "        { Grüße }", "  x := '" + " ".join(["äöü"] * 7) + " '",
                  "  + 'äöü äöü'; { Maß }", "        { Fläche-Länge-Breite-Höhe-Maß-",
                  "  Tiefe }", "end.")))
# The fields of a RECORD stand one step in from the keyword's column, counted in characters
# after a comment that holds "ß".
fixture("stack_utf8_record_column", "",
        utf8(crlf("type", "R = {Maß} record", "a: integer;", "end;")),
        utf8(crlf("Type", "  R = {Maß} Record", " " * 14 + "a: Integer;", " " * 12 + "End;")))
