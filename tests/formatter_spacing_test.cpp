// Blanks around symbols, the parenthesis count and the colon of case labels, formatted in
// memory with word conversion off so that letter case never interferes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "formatter/engine.h"
#include "formatter/pass_run.h"
#include "frontend/korva.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

FormatOptions Plain(bool compact = false) {
  FormatOptions options;
  options.ConvertWords = false;
  options.KeepCompact = compact;
  return options;
}

// The blanks in front of the last line of the output (its breaks are CR LF).
size_t IndentOfLastLine(const std::string& out) {
  size_t start = out.rfind("\r\n");
  start = start == std::string::npos ? 0 : start + 2;
  return out.find_first_not_of(' ', start) - start;
}

struct SpacingCase {
  const char* source;
  const char* spaced;  // the output without KeepCompact; with it the source stays as it is
};

// A line break after each case keeps its last character out of the end-of-text handling.
const SpacingCase kSpacingCases[] = {
    {"x:=y+1;", "x := y + 1;"},
    {"x :=5;", "x := 5;"},
    {"x:= 5;", "x := 5;"},
    {"x:=  5;", "x :=  5;"},
    {"a[i]:=b(c,d);", "a [i] := b (c, d);"},
    {"Ord(a[1])", "Ord (a [1] )"},
    {"((a))", "( (a) )"},
    {"(a>=b)", "(a >= b)"},
    {"x<>y", "x <> y"},
    {"x:=-1", "x := - 1"},
    {"a*b/c=d", "a * b / c = d"},
    {"Write(x:5:2)", "Write (x: 5: 2)"},
    {"Rec.Field", "Rec. Field"},
    {"p^.Next", "p^. Next"},
    {"a[i].x", "a [i].x"},
    {"f(x).y:=g(x)^;", "f (x).y := g (x)^;"},
    {"a[1]^:=a[2]", "a [1]^ := a [2]"},
    {"1..10", "1..10"},
    {"a..b", "a..b"},
    {"END.", "END."},
    {"x:Integer", "x: Integer"},
    {"x: Integer", "x: Integer"},
    {"x : Integer", "x : Integer"},
    {"a;b,c", "a; b, c"},
    {"a;\tb", "a; \tb"},  // a tab is no blank
    // A "(", "[" or operator that begins a piece has nothing before it to space from.
    {"(a)", "(a)"},
    {"[a]", "[a]"},
    {"-a", "- a"},
    {"a(*c*)b", "a (*c*) b"},
    {"a(*,b*)c", "a (*,b*) c"},
    // Real-number literals stay whole; an identifier or a hex number before "E" does not.
    {"x:=1.5E-3;", "x := 1.5E-3;"},
    {"x:=2e+10;", "x := 2e+10;"},
    {"x:=1E-3;", "x := 1E-3;"},
    {"x:=x1E-3;", "x := x1E - 3;"},
    {"x:=$1E-3;", "x := $1E - 3;"},
};

TEST(SymbolSpacingTest, SpacesOperatorsAndPunctuation) {
  for (const SpacingCase& c : kSpacingCases) {
    std::string source = std::string(c.source) + "\n";
    EXPECT_EQ(FormatText(source, Plain()), std::string(c.spaced) + "\n") << c.source;
  }
}

TEST(SymbolSpacingTest, KeepCompactAddsNoBlank) {
  for (const SpacingCase& c : kSpacingCases) {
    std::string source = std::string(c.source) + "\n";
    EXPECT_EQ(FormatText(source, Plain(true)), source) << c.source;
  }
}

struct SectionCase {
  const char* before;  // a first line, then "var" and a declaration
  bool section_opens;  // the declaration is indented: no parenthesis is left open
};

const SectionCase kSectionCases[] = {
    {"f(a);", true},    {"f(a;", false},      {"f((a);", false},  {"s := '(';", true},
    {"{(} x;", true},   {"(* ( *) x;", true}, {"a(*c*)b;", true}, {"(*) ( *) x;", true},
    {"(*)*) (", false}, {"x);", true},  // a stray ")" closes nothing
    {")(", false},
};

TEST(SymbolSpacingTest, ParenDepthCountsParenthesesOfProgramTextOnly) {
  for (const SectionCase& c : kSectionCases) {
    std::string out = FormatText(std::string(c.before) + "\nvar\nx: t;\n", Plain());
    EXPECT_EQ(IndentOfLastLine(out), c.section_opens ? 2u : 0u) << c.before << "\n" << out;
  }
}

TEST(SymbolSpacingTest, ParenDepthStartsAtZeroInEveryPass) {
  FormatText("f(a;\n", Plain());
  EXPECT_EQ(IndentOfLastLine(FormatText("var\nx: t;\n", Plain())), 2u);
}

TEST(SymbolSpacingTest, UnbalancedFileLeavesTheNextFileAlone) {
  TempDir dir;
  dir.WriteFile("B.PAS", "var\r\nx: t;");
  dir.WriteFile("Z.PAS", "f(a;\r\n");  // formatted first: the list runs in reverse order
  dir.Enter();
  std::ostringstream console;
  EXPECT_EQ(RunKorva({"-w", "*.PAS"}, console), 0) << console.str();
  dir.Leave();
  EXPECT_EQ(dir.ReadFile("B.PAS"), "var\r\n  x: t;");
}

struct LabelCase {
  const char* line;  // a line in a CASE inside a BEGIN block, at indentation 4
  bool compact;
  size_t next_indent;  // where the line after it starts
};

// An open case-label entry indents the next line two past the column after the colon; the
// CASE's own entry indents it to 4.
const LabelCase kLabelCases[] = {
    {"1: x := y;", false, 4},  // the ";" removes the label's entry
    {"1: x := y", false, 9},   // the label's entry only: ":=" pushes none
    {"1: x:=y", false, 9},
    {"1: Write(x:5)", false, 9},   // a digit after the colon: no entry
    {"1: Write(x:w)", false, 19},  // "    1: Write (x: " ends in column 17
    {"1: x", true, 6},             // compact: the entry takes the line's indentation
    {"1: x := y;", true, 4},
};

TEST(SymbolSpacingTest, CaseLabelColonsOpenEntries) {
  for (const LabelCase& c : kLabelCases) {
    std::string source = "begin\ncase k of\n" + std::string(c.line) + "\nz\n";
    std::string out = FormatText(source, Plain(c.compact));
    EXPECT_EQ(IndentOfLastLine(out), c.next_indent) << c.line << "\n" << out;
  }
}

}  // namespace
}  // namespace korva::test
