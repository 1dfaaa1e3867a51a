// The helpers of the corpus and compiler proofs: each must see the faults it is there for.
#include <gtest/gtest.h>

#include "corpus/assembler.h"
#include "corpus/compiled_tokens.h"
#include "corpus/corpus_files.h"
#include "corpus/undo_formatting.h"
#include "support/kept_characters.h"

namespace korva::test {
namespace {

// Each row pairs a text with a supposed result of formatting it. LostCharacters must return an
// empty string just for the rows marked as kept.
TEST(LostCharactersTest, SeesEveryLostMovedOrAddedCharacter) {
  struct Case {
    const char* input;
    const char* output;
    bool wrapped;
    bool kept;
  };
  // The same cut literal appears with and without wrapping, because the extra quotes and plus sign
  // are acceptable only when lines may be wrapped.
  const Case cases[] = {
      {"x:=1;", "X := 1;\r\n", false, true},              // blanks, line breaks and case are free
      {"a\x1a junk", "A\x1a\x1a", false, true},           // nothing after the first Ctrl-Z counts
      {"x:=1;", "x := ;", false, false},                  // lost
      {"ab", "ba", false, false},                         // moved
      {"x:=1;", "x := 1;;", false, false},                // added
      {"s:='abcd';", "s:='ab'\r\n+'cd';", false, false},  // a cut needs wrapping
      {"s:='abcd';", "s:='ab'\r\n+ 'cd';", true, true},
      {"s:='abcd';", "s:='ab'\r\n- 'cd';", true, false},  // only quotes and plus signs
      {"s:='abcd';", "s:='ab", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LostCharacters(c.input, c.output, c.wrapped).empty(), c.kept)
        << c.input << " -> " << c.output;
}

// Text that the compiler would not read must not reach the comparison, so reading ends at the
// final "end." or at an open literal.
TEST(CompiledTokensTest, StopsWhereTheCompilerStops) {
  // The comment between "end" and the dot must not hide the final end. The dot is the last token,
  // so the open quote in the trailing prose is never read.
  CompiledText unit = ReadCompiled("unit u; begin end (* done *) . trailing 'prose", false);
  EXPECT_TRUE(unit.final_end);
  EXPECT_EQ(unit.tokens.back().text, ".");
  // The literal is still open at the line break. Reading stops there, and the valid statement on
  // the next line adds no tokens.
  CompiledText open = ReadCompiled("s := 'open;\nx := 1;", false);
  EXPECT_TRUE(open.open_literal);
  EXPECT_EQ(open.tokens.size(), 2u);  // s :=
  // Without a dot after "end" there is no final end, so the text is read whole: procedure, p, ;,
  // begin, end, ; make six tokens.
  CompiledText include = ReadCompiled("procedure p; begin end;", false);
  EXPECT_FALSE(include.final_end);
  EXPECT_EQ(include.tokens.size(), 6u);
}

// The same pair of texts must differ when read without wrapping and agree when read with it.
TEST(CompiledTokensTest, WrappedTextsJoinLiteralsAndIgnoreCommentBlanks) {
  std::string before = "s := 'abcd'; {zero-extended}";
  std::string after = "s := 'ab'\r\n  + 'cd'; {zero-\r\n  extended}";
  EXPECT_NE(TokenDifference(ReadCompiled(before, false), ReadCompiled(after, false)), "");
  EXPECT_EQ(TokenDifference(ReadCompiled(before, true), ReadCompiled(after, true)), "");
  // Joining must not blur the contents: a literal ending in e instead of d is still a difference.
  EXPECT_NE(TokenDifference(ReadCompiled(before, true), ReadCompiled("s := 'abce';", true)), "");
}

// An added blank is no change of spelling, but writeln for WriteLn is.
TEST(CompiledTokensTest, SpellingDifferenceSeesLetterCase) {
  CompiledText before = ReadCompiled("WriteLn(x)", false);
  EXPECT_EQ(SpellingDifference(before, ReadCompiled("WriteLn (x)", false)), "");
  EXPECT_NE(SpellingDifference(before, ReadCompiled("writeln (x)", false)), "");
}

// JoinCutLiterals uses the original to tell which plus signs the wrapping added, and gives nullopt
// when the two texts cannot be matched.
TEST(UndoFormattingTest, JoinsCutLiteralsBackIntoOne) {
  struct Case {
    const char* original;
    const char* formatted;
    const char* joined;
  };
  // The rows cover a plain cut, a cut before a character code that leaves an empty literal, a cut
  // before a doubled quote, and a plus sign of the original that must stay while the added one
  // goes.
  const Case cases[] = {
      {"x := n + 'abcd';", "x := n + 'ab'\r\n  + 'cd';", "x := n + 'abcd';"},
      {"x := 'ab'#13;", "x := 'ab'\r\n  + ''#13;", "x := 'ab'#13;"},
      {"x := 'a''b';", "x := 'a'\r\n  + '''b';", "x := 'a''b';"},
      {"x := 'ab' + 'cd';", "x := 'ab' + 'c'\r\n  + 'd';", "x := 'ab' + 'cd';"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinCutLiterals(c.original, c.formatted), c.joined);
  // Joining gives 'abce', which is not the original literal.
  EXPECT_EQ(JoinCutLiterals("x := 'abcd';", "x := 'ab' + 'ce';"), std::nullopt);
  // A plus sign followed by a name is no cut literal, so it cannot be undone.
  EXPECT_EQ(JoinCutLiterals("x := 'abcd';", "x := 'abcd' + y;"), std::nullopt);
}

// The words take their letter case from the first text, while blanks and line breaks come from the
// second.
TEST(UndoFormattingTest, RestoresTheSpellingOfWords) {
  EXPECT_EQ(RestoreSpelling("Begin writeln(X) END.", "begin WriteLn (x) end."),
            "Begin writeln (X) END.");
  // Here x and y differ by more than letter case, so there is no spelling to restore.
  EXPECT_EQ(RestoreSpelling("begin x end.", "begin y end."), std::nullopt);
  // The line breaks of an ASM block are tokens, but no text moves past them.
  EXPECT_EQ(RestoreSpelling("begin asm\n  movq Ctx, %rdi\n\n  movq Proc, %rax\nend; end.",
                            "BEGIN asm\r\n  movq CTX, %rdi\r\n  movq PROC, %rax\r\nEND; END."),
            "begin asm\r\n  movq Ctx, %rdi\r\n  movq Proc, %rax\r\nend; end.");
}

// File and line directives, source comments, the .Ll label and the whole debug section disappear,
// as does leading indentation. The jump label .Lj5 stays, and the next .section line ends the
// skipping.
TEST(AssemblerTest, NormalizedFormKeepsOnlyWhatLineNumbersCannotMove) {
  std::string text =
      "\t.file \"p.pas\"\n# [12] x := 1;\n.Ll3:\n\t.loc 1 12 0\n\tmovl\t$1,%eax\n.Lj5:\n"
      ".section .debug_line\n\t.byte 1\n.section .text\n\tret\n";
  EXPECT_EQ(NormalizedAssembler(text), "movl\t$1,%eax\n.Lj5:\n.section .text\nret\n");
}

// Only the line number an assertion reports is neutral; the same load elsewhere, or one cut
// off from the call by a label, still counts.
TEST(AssemblerTest, OnlyAnAssertionsLineNumberIsNeutral) {
  // The load of 35 becomes $LINE although another instruction stands between it and the call.
  EXPECT_EQ(NormalizedAssembler("\tmovq\t%rbp,%rcx\n\tmovl\t$35,%edx\n\tmovq\t$_$P$_Ld2,%rsi\n"
                                "\tcall\tfpc_assert\n"),
            "movq\t%rbp,%rcx\nmovl\t$LINE,%edx\nmovq\t$_$P$_Ld2,%rsi\ncall\tfpc_assert\n");
  EXPECT_EQ(NormalizedAssembler("\tmovl\t$35,%edx\n\tcall\tP$_FOO\n"),
            "movl\t$35,%edx\ncall\tP$_FOO\n");
  EXPECT_EQ(NormalizedAssembler("\tmovl\t$35,%edx\n.Lj3:\n\tcall\tfpc_assert\n"),
            "movl\t$35,%edx\n.Lj3:\ncall\tfpc_assert\n");
  // Of two loads before the call only the nearer one, 36, is neutral; 35 must remain visible.
  EXPECT_EQ(NormalizedAssembler("\tmovl\t$35,%edx\n\tmovl\t$36,%edx\n\tcall\tfpc_assert\n"),
            "movl\t$35,%edx\nmovl\t$LINE,%edx\ncall\tfpc_assert\n");
}

// A unit stands alone unless a unit it loads depends on it in turn.
TEST(AssemblerTest, SeesInstalledUnitsThatDependOnTheTextItself) {
  // RESDATASTREAM depends on RESOURCE, so resource.pp is used by another unit, while no entry
  // depends on RESDATASTREAM.
  std::string log =
      "(RESOURCE) Adding dependency: RESOURCE depends on SYSTEM\n"
      "(RESDATASTREAM) Adding dependency: RESDATASTREAM depends on RESOURCE\n";
  EXPECT_TRUE(UsedByInstalledUnits(log, "resource.pp"));
  EXPECT_FALSE(UsedByInstalledUnits(log, "resdatastream.pp"));
  // The unit name must match whole: RESOURCEX merely begins with RESOURCE.
  EXPECT_FALSE(
      UsedByInstalledUnits("(P) Adding dependency: P depends on RESOURCEX\n", "resource.pp"));
}

// A mode directive alone does not exclude a text; "tp" is accepted, and the foreign modes are
// found in any letter case and after several blanks.
TEST(CorpusFilesTest, OnlyTurboPascalTextsBelong) {
  EXPECT_TRUE(IsTurboPascalText("{$mode tp} begin end."));
  EXPECT_FALSE(IsTurboPascalText("begin end. // done"));
  EXPECT_FALSE(IsTurboPascalText("{$MODE  ObjFPC}{$H+}"));
  EXPECT_FALSE(IsTurboPascalText("{$mode delphi}"));
}

}  // namespace
}  // namespace korva::test
