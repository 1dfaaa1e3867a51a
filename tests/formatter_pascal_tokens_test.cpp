// The token comparison that proves formatting keeps a program unchanged.
#include <gtest/gtest.h>

#include <cstdint>

#include "formatter/pascal_lexer.h"
#include "support/block_reader.h"
#include "support/pascal_tokens.h"

namespace korva::test {
namespace {

std::vector<std::string> Texts(std::string_view source, const TokenOptions& options = {}) {
  std::vector<std::string> texts;
  for (const Token& t : PascalTokens(source, options)) texts.push_back(t.text);
  return texts;
}

TEST(PascalTokensTest, SplitsIntoCompilerTokens) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Texts("x:=Str2Int(a[1..n])^.f"),
            (V{"X", ":=", "STR2INT", "(", "A", "[", "1", "..", "N", "]", ")", "^", ".", "F"}));
  EXPECT_EQ(Texts("y := 1.5E-3 + 2e+10 - $ff <> 1E5"),
            (V{"Y", ":=", "1.5E-3", "+", "2E+10", "-", "$FF", "<>", "1E5"}));
  EXPECT_EQ(Texts("a<=b>=c(.1.)"), (V{"A", "<=", "B", ">=", "C", "(.", "1", ".)"}));
  // "E" without digits after it is no exponent.
  EXPECT_EQ(Texts("1Else"), (V{"1", "ELSE"}));
}

TEST(PascalTokensTest, StringsAreRunsOfLiteralsAndControlCharacters) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Texts("'it''s'#13'b'^M #$41#10"), (V{"it's\rb\r", "A\n"}));
  // A literal left open ends at its line end; what follows is code.
  EXPECT_EQ(Texts("s := 'ab\r\nx;"), (V{"S", ":=", "ab", "X", ";"}));
  EXPECT_EQ(Texts("'a'^M"), (V{"a\r"}));
  EXPECT_EQ(Texts("''^'b'"), (V{"", "^", "b"}));
  EXPECT_EQ(Texts("p^.x"), (V{"P", "^", ".", "X"}));
}

TEST(PascalTokensTest, CommentsFoldTheirWhiteSpace) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Texts("{ a\r\n      b }(* c\t*) x"), (V{"{ a b }", "(* c *)", "X"}));
  // The star of "(*" does not close it again; braces do not nest.
  EXPECT_EQ(Texts("(*) x *) y { { } z"), (V{"(*) x *)", "Y", "{ { }", "Z"}));
  EXPECT_EQ(Texts("{ open\r\nx := 1;"), (V{"{ open x := 1;"}));
  // Whole, however long: only the lexers of the engine keep a digest of a long one's end.
  const std::string words(3 * DecodedText::kKeptBytes, 'w');
  EXPECT_EQ(Texts("{" + words + "\r\n  " + words + "}"), (V{"{" + words + " " + words + "}"}));
}

// What a reading of tokens gives, as far as a skimmed comment keeps it: each token's kind,
// line and end, the spelling of words, numbers and symbols, and a comment's opener.
std::vector<std::string> Places(PascalLexer& lexer, bool openers_only) {
  std::vector<std::string> places;
  for (RawToken t; lexer.NextRaw(t);) {
    std::string place = std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) +
                        " " + std::to_string(lexer.Offset());
    if (t.kind == TokenKind::kComment) {
      std::string_view decoded = lexer.Decoded().kept();
      place.append(" ").append(decoded.substr(0, decoded[0] == '{' ? 1 : 2));
      if (openers_only) {
        EXPECT_EQ(decoded.size(), decoded[0] == '{' ? 1u : 2u);
      }
    } else if (t.kind != TokenKind::kString && t.kind != TokenKind::kDirective) {
      place.append(" ").append(t.spelling);
    }
    places.push_back(place);
  }
  return places;
}

// Comments passed over unread keep every token where the full reading has it, with its
// line; gaps of white space count their line breaks 16 characters at a time: long bodies of every
// kind of line break, stars and closers that do not close, a Ctrl-Z, in memory and read from a file
// in blocks of any size.
TEST(PascalTokensTest, SkimmedCommentsKeepEveryTokenInItsPlace) {
  const std::vector<std::string_view> fragments = {
      "{",  "(*",  "//", "}",   "*)",  "*",  ")",   "\r",     "\n",      "\r\n", " ",
      "\t", "   ", "x",  "end", "asm", "@l", "'s'", "{$I a}", "(*$R+*)", "1.5",  ";"};
  uint64_t state = 12345;
  auto next = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  const TokenOptions full{.keep_spelling = false};
  const TokenOptions skim{.keep_spelling = false, .skim_comments = true};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (uint64_t n = next(300); n > 0; --n) text += fragments[next(fragments.size())];
    if (next(8) == 0) text.insert(next(text.size() + 1), 1, '\x1a');
    // Each token's line, counted here: one more than the line breaks before its start (a LF,
    // or a CR that no LF follows).
    PascalLexer counted(text, full);
    for (RawToken t; counted.NextRaw(t);) {
      if (t.kind == TokenKind::kLineBreak) continue;
      size_t start = counted.Offset() - t.spelling.size();
      size_t breaks = 0;
      for (size_t i = 0; i < start; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
          ++breaks;
      ASSERT_EQ(t.line, breaks + 1) << start << ": " << text;
    }
    PascalLexer exact(text, full);
    const std::vector<std::string> expected = Places(exact, false);
    PascalLexer skimmed(text, skim);
    EXPECT_EQ(Places(skimmed, true), expected) << text;
    for (size_t block : {size_t{1}, size_t{7}, size_t{4096}}) {
      BlockReader source(text, block);
      std::vector<char> buffer;
      PascalLexer streamed(source, buffer, skim);
      EXPECT_EQ(Places(streamed, false), expected) << block << ": " << text;
    }
  }
}

TEST(PascalTokensTest, StopsAtTheFirstCtrlZ) {
  EXPECT_EQ(Texts("a b\x1a c"), (std::vector<std::string>{"A", "B"}));
}

TEST(PascalTokensTest, ComparesLikeTheCompiler) {
  EXPECT_EQ(FirstTokenDifference("Begin  x:=1 End.", "BEGIN\r\n  X := 1\r\nend."), "");
  EXPECT_EQ(FirstTokenDifference("{ a\r\n  b }", "{ a\r\n      b }"), "");
  // Blanks that split a token change the program.
  EXPECT_NE(FirstTokenDifference("x := 1.5E-3", "x := 1.5E - 3"), "");
  EXPECT_NE(FirstTokenDifference("x := a", "x : = a"), "");
  EXPECT_NE(FirstTokenDifference("s := 'a'#13", "s := 'a' #13"), "");
  EXPECT_NE(FirstTokenDifference("s := ' a'", "s := 'a'"), "");
  EXPECT_NE(FirstTokenDifference("Co80Type", "Co80 Type"), "");
}

TEST(PascalTokensTest, FoldsCutLiteralsOnRequest) {
  TokenOptions fold{.fold_concatenation = true};
  EXPECT_NE(FirstTokenDifference("s := 'abcd';", "s := 'ab' + 'cd';"), "");
  EXPECT_EQ(FirstTokenDifference("s := 'abcd';", "s := 'ab' +\r\n  'cd';", fold), "");
  EXPECT_EQ(FirstTokenDifference("s := 'abc'#13;", "s := 'abc' + ''#13;", fold), "");
  EXPECT_EQ(FirstTokenDifference("s := 'abc' + x;", "s := 'abc' + x;", fold), "");
  EXPECT_NE(FirstTokenDifference("s := 'ab' + x;", "s := 'a' + 'b' + y;", fold), "");
}

TEST(PascalTokensTest, DropsCommentBlanksOnRequest) {
  TokenOptions drop{.drop_comment_blanks = true};
  EXPECT_NE(FirstTokenDifference("{a,b} x", "{a,\r\n  b} x"), "");
  EXPECT_EQ(FirstTokenDifference("{a,b} x", "{a,\r\n  b} x", drop), "");
  EXPECT_NE(FirstTokenDifference("{a,b} x", "{a,c} x", drop), "");
  // Blanks inside literals still count.
  EXPECT_NE(FirstTokenDifference("'a,b'", "'a, b'", drop), "");
}

TEST(PascalTokensTest, ReadsTheFormsOfLaterCompilers) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Texts("x+=1; y-=a**b><c<<d>>e*=f/=g // it's {x} (*\r\nz"),
            (V{"X", "+=", "1", ";",  "Y", "-=", "A", "**", "B", "><",
               "C", "<<", "D", ">>", "E", "*=", "F", "/=", "G", "// it's {x} (*",
               "Z"}));
  // Binary and octal numbers, escaped words, and character codes in any base.
  EXPECT_EQ(Texts("%0101 &17 &begin $ff #%1000001#&102 %2 &8"),
            (V{"%0101", "&17", "&BEGIN", "$FF", "AB", "%", "2", "&", "8"}));
}

TEST(PascalTokensTest, DirectivesKeepTheirWordsAndOneBlankBetweenThem) {
  TokenOptions drop{.drop_comment_blanks = true};
  std::vector<Token> tokens = PascalTokens("{$I  a.inc}(*$R+\r\n  *){ a b }", drop);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].kind, TokenKind::kDirective);
  EXPECT_EQ(tokens[0].text, "{$I a.inc}");
  EXPECT_EQ(tokens[1].text, "(*$R+ *)");
  EXPECT_EQ(tokens[2].kind, TokenKind::kComment);
  EXPECT_EQ(tokens[2].text, "{ab}");
}

TEST(PascalTokensTest, LineBreaksInsideAsmBlocksAreTokens) {
  using V = std::vector<std::string>;
  // Labels after "@" open and close nothing; the break before the block's END is free.
  EXPECT_EQ(Texts("asm\r\n mov ax,1 { a\r\n b }\r\n\r\n@@end: jmp @else\r\nend; x\r\ny"),
            (V{"ASM", "\n", "MOV", "AX", ",", "1", "{ a b }", "\n", "@", "@", "END", ":", "JMP",
               "@", "ELSE", "END", ";", "X", "Y"}));
  // Neither is END within a longer word or behind "&".
  EXPECT_EQ(Texts("asm nop\r\n&end End1\r\nend"), (V{"ASM", "NOP", "\n", "&END", "END1", "END"}));
}

TEST(PascalTokensTest, NamesTheFirstDifferenceWithContext) {
  std::string diff = FirstTokenDifference("a;\r\nb := c + d;", "a;\r\nb := c - d;");
  EXPECT_NE(diff.find("token 6"), std::string::npos) << diff;
  EXPECT_NE(diff.find("line 2"), std::string::npos) << diff;
  EXPECT_NE(diff.find(">>+<<"), std::string::npos) << diff;
  EXPECT_NE(diff.find(">>-<<"), std::string::npos) << diff;
  EXPECT_NE(FirstTokenDifference("a b", "a").find("end of text"), std::string::npos);
}

}  // namespace
}  // namespace korva::test
