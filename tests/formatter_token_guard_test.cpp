// The token guard's verdicts: exactly the formatter's freedoms are allowed, nothing else.
#include "formatter/token_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formatter/engine.h"
#include "support/builtin_words.h"
#include "support/golden.h"
#include "support/guard_agreement.h"

namespace korva {
namespace {

struct GuardCase {
  const char* name;
  std::string before;
  std::string after;
  size_t line;  // 0: the same program; else the line of `before` where the tokens part
};

const std::vector<GuardCase> kCases = {
    {"white space and letter case", "begin x:=1 end.", "BEGIN\r\n  x := 1\r\nEND.", 0},
    {"a literal cut into a concatenation", "s:='abcdef';", "s:='abc'\r\n  +'def';", 0},
    {"blanks inside a comment", "{a,b} x", "{a,\r\n   b} x", 0},
    {"blanks between a directive's words", "{$I  a.inc}", "{$I a.inc}", 0},
    {"a line break before an ASM block's END", "asm nop end", "asm nop\r\nend", 0},
    {"the whole later operators", "x+=1; y:=a**b", "x += 1; y := a ** b", 0},
    {"text after the Ctrl-Z", "a\x1a junk", "a\x1a other", 0},
    {"a directive's word cut", "{$I aa.inc}", "{$I aa.\r\ninc}", 1},
    {"a line break added inside an ASM block", "asm\r\nmov ax,1; nop\r\nend",
     "asm\r\nmov ax,1;\r\nnop\r\nend", 2},
    {"a label taken for a keyword", "asm jmp @else\r\nend", "asm jmp @\r\nelse\r\nend", 1},
    {"a line comment split", "x; // a'b\r\ny", "x; / / a'b\r\ny", 1},
    {"an assignment operator split", "a;\r\nx+=1", "a;\r\nx + = 1", 2},
    {"the letter case of a literal", "s:='ab'", "s:='AB'", 1},
    {"the letter case of a comment", "{ab}", "{AB}", 1},
    {"a number cut", "x := 1.5E-3", "x := 1.5E - 3", 1},
    {"a token lost at the end", "a;\r\nb;\r\nc", "a;\r\nb;", 3},
    {"a token added", "a;", "a;;", 1},
    // An index or a member binds tighter than "+": only a literal nothing binds to is free
    // to cut, while "^J" after one is a control character of the constant.
    {"an indexed literal cut", "c:='abcdef'[5];", "c:='abc'\r\n  +'def'[5];", 1},
    {"an indexed literal cut, a comment before the index", "c:='abcdef' {i} [5];",
     "c:='abc'\r\n  +'def' {i} [5];", 1},
    {"a literal cut before the other index", "c:='abcdef'(.5.);", "c:='abc'+'def'(.5.);", 1},
    {"a literal cut before a member", "n:='abcdef'.Length;", "n:='abc'+'def'.Length;", 1},
    {"an indexed literal cut once more", "c:='ab'+'cdef'[5];", "c:='ab'+'cd'+'ef'[5];", 1},
    {"the concatenation before an index kept", "c:='ab'+'cdef'[5];", "c:='a'+'b'\r\n  +'cdef'[5];",
     0},
    {"a literal cut before control characters", "s:='abcdef'^M^J;", "s:='abc'+'def'^M^J;", 0},
    {"a literal cut before a range", "case c of 'ab'..'c':", "case c of 'a'+'b'..'c':", 0},
};

class TokenGuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(TokenGuardTest, AllowsExactlyTheFreedoms) {
  const GuardCase& c = GetParam();
  TokenVerdict verdict = CompareTokens(c.before, c.after);
  EXPECT_EQ(verdict.same, c.line == 0);
  if (c.line != 0) {
    EXPECT_EQ(verdict.line, c.line);
  }
}

// Hands out a text one byte per read: every token then crosses the window's end.
class ByteReader : public FileHandle {
 public:
  explicit ByteReader(std::string text, long fail_at = -1)
      : text_(std::move(text)), fail_at_(fail_at) {}
  long Read(char* buf, size_t n) override {
    if (static_cast<long>(pos_) == fail_at_) return -100;
    if (pos_ == text_.size() || n == 0) return 0;
    *buf = text_[pos_++];
    return 1;
  }
  uint16_t Write(const char*, size_t) override { return 5; }
  uint16_t Close() override { return 0; }

 private:
  std::string text_;
  size_t pos_ = 0;
  long fail_at_;
};

TEST_P(TokenGuardTest, ReadersGiveTheVerdictsOfTexts) {
  const GuardCase& c = GetParam();
  ByteReader before(c.before);
  ByteReader after(c.after);
  TokenVerdict verdict = CompareTokens(before, after);
  TokenVerdict expected = CompareTokens(c.before, c.after);
  EXPECT_EQ(verdict.same, expected.same);
  EXPECT_EQ(verdict.line, expected.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenGuardTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(TokenGuardReaderTest, LongTokensAndFailedReads) {
  // Tokens longer than a block of the window.
  std::string comment = std::string("{").append(200000, 'c').append("} x");
  std::string word = std::string("y").append(150000, 'w');
  ByteReader before(comment + " " + word);
  ByteReader after(comment + "\r\n" + word);
  EXPECT_TRUE(CompareTokens(before, after).same);
  ByteReader failing("begin end.", 3);
  ByteReader sound("begin end.");
  TokenVerdict verdict = CompareTokens(failing, sound);
  EXPECT_FALSE(verdict.same);
  EXPECT_EQ(verdict.io_error, 100);
}

// Pieces longer than the guard's parts and than the bytes the exact reading keeps of a
// token: they stream in every reading, and a difference anywhere in one is still found and
// named by its line.
TEST(TokenGuardReaderTest, LongPiecesStreamAndStillPart) {
  const std::string words = [] {
    std::string text;
    while (text.size() < 150000) text += "abc de'' ";
    return text;
  }();
  std::string changed = words;
  changed[140001] = 'X';
  const std::string blanks(200000, ' ');
  const GuardCase cases[] = {
      {"a long literal", "x;\r\ns:='" + words + "';", "x;\r\ns := '" + words + "';", 0},
      {"a long literal changed at its end", "x;\r\ns:='" + words + "';",
       "x;\r\ns:='" + changed + "';", 2},
      {"a long literal cut", "s:='" + words + "'+'a';",
       "s:='" + words.substr(0, 90000) + "'\r\n+'" + words.substr(90000) + "a';", 0},
      {"a long literal after a \"+\", then an index", "c:='a'+'" + words + "'[5];",
       "c:='a" + words + "'[5];", 1},
      {"a long comment, its blanks moved", "{" + words + "} x", "{" + words + blanks + "}\r\nx", 0},
      {"a long comment changed at its end", "x;\r\n{" + words + "}", "x;\r\n{" + changed + "}", 2},
      {"a long directive", "{$I " + words + "}", "{$I " + words + "}", 0},
      {"a long line comment", "// " + words + "\r\nx", "//" + words + "\r\nx", 0},
      {"a long run of blanks", "x :=" + blanks + "1;", "x := 1;", 0},
  };
  for (const GuardCase& c : cases) {
    TokenVerdict verdict = CompareTokens(c.before, c.after);
    EXPECT_EQ(verdict.same, c.line == 0) << c.name;
    EXPECT_EQ(verdict.line, c.line) << c.name;
    // The same through readers that hand out a byte at a time.
    auto opener = [](const std::string& text) -> TextOpener {
      return [&text] { return std::make_unique<ByteReader>(text); };
    };
    TokenVerdict streamed = CompareTokens(opener(c.before), opener(c.after), [] { return 5; });
    EXPECT_EQ(streamed.same, verdict.same) << c.name;
    EXPECT_EQ(streamed.line, verdict.line) << c.name;
  }
}

// After a "+" both readings look past the whole next literal for an index; past a
// megabyte a reader that can be read again is read a second time for it instead of being
// held. The verdicts and lines are those of the texts in memory.
TEST(TokenGuardReaderTest, ALongLiteralAfterAPlusIsLookedPast) {
  std::string words;
  while (words.size() < (size_t{3} << 19)) words += "abc de'' ";
  const GuardCase cases[] = {
      {"then an index", "c:='a'+'" + words + "'[5];", "c:='a" + words + "'[5];", 1},
      {"then a comment and a member", "c:='a'+'" + words + "'{ x }(* y *).z;",
       "c:='a" + words + "'.z;", 1},
      {"then a line comment and an index", "c:='a'+'" + words + "'// x\r\n[1];",
       "c:='a" + words + "'\r\n[1];", 1},
      {"then nothing that binds", "c:='a'+'" + words + "'#13 + 'b';", "c:='a" + words + "'#13'b';",
       0},
  };
  for (const GuardCase& c : cases) {
    TokenVerdict verdict = CompareTokens(c.before, c.after);
    EXPECT_EQ(verdict.same, c.line == 0) << c.name;
    EXPECT_EQ(verdict.line, c.line) << c.name;
    auto opener = [](const std::string& text) -> TextOpener {
      return [&text] { return ViewReader(text); };
    };
    TokenVerdict streamed = CompareTokens(opener(c.before), opener(c.after), [] { return 5; });
    EXPECT_EQ(streamed.same, verdict.same) << c.name;
    EXPECT_EQ(streamed.line, verdict.line) << c.name;
  }
}

// The texts where the two readings could most easily part: every kind of token, the ASM
// block's line breaks and labels, cut literals, comments left open and a Ctrl-Z inside them.
const std::vector<std::string> kTrickyTexts = {
    "program p;\r\nbegin\r\n  x := $1F + %101 + &17 + 1.5E-3 + 2e+ + 3.; &begin := 1;\r\nend.",
    "asm\r\n  mov ax, 1 { a\r\n comment }\r\n\r\n  jmp @end\r\n@@l: jmp @@l\r\nend;\r\nx",
    "s := 'ab''c' + #13#10 + #$0D + 'x'^M^j + 'y' + ^M + #%101 + #&17;",
    "s := 'open\r\n t := 'a' +\r\n  'b'; u := 'a' + x;",
    "{$I  a.inc} (*$R+*) (*) still *) { x\x1a } y",
    "(* a *** b *) // line { comment\r\nx //\r\n(. .) (**) ** **= a..b x.) <> >< << >>",
    "a\x80\xff\x01b := c; { open comment",
    "x := 'a\x1a b'; y",
};

TEST(TokenGuardAgreementTest, BothReadingsGiveOneVerdict) {
  const FormatOptions plain = test::WithBuiltinWords({});
  FormatOptions wrapped = plain;
  wrapped.LineLength = 40;
  test::Agreement agreement;
  for (const GuardCase& c : kCases) test::CheckAgreement(c.name, c.before, c.after, 4, &agreement);
  for (const std::string& text : kTrickyTexts)
    for (const FormatOptions& options : {plain, wrapped})
      test::CheckAgreement(text.substr(0, 20), text, FormatText(text, options), 40, &agreement);
  for (const test::GoldenCase& c : test::LoadGoldenCases(KORVA_TESTDATA_DIR))
    test::CheckAgreement(c.name, c.input, c.golden, 8, &agreement);
  EXPECT_GT(agreement.refusals, agreement.pairs / 4);
  EXPECT_LT(agreement.refusals, agreement.pairs);
  for (const std::string& problem : agreement.disagreements) ADD_FAILURE() << problem;
}

// Comment bodies long enough to be read 16 characters at a time: white space of every kind,
// stars and closers that do not close, zero bytes, in random order and length; each text
// against its mutations and against the same text with more white space in its gaps.
TEST(TokenGuardAgreementTest, LongCommentBodiesAgreeBlockByBlock) {
  const std::string_view alphabet("  \t\r\n*)}({aZ/$\0", 16);
  const std::string_view openers[] = {"{", "(*", "//"};
  const std::string_view closers[] = {"}", "*)", "\r\n"};
  uint64_t state = 987654321;
  auto next = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  test::Agreement agreement;
  for (int round = 0; round < 300; ++round) {
    std::string text = "x := 1;";
    for (int comment = 0; comment < 3; ++comment) {
      size_t kind = next(3);
      text += " ";
      text += openers[kind];
      for (uint64_t n = next(120); n > 0; --n) text += alphabet[next(alphabet.size())];
      if (next(6) != 0) text += closers[kind];
      text += " y;";
    }
    std::string wider;
    for (char c : text) wider += c == ' ' ? std::string("\r\n  ") : std::string(1, c);
    test::CheckAgreement("long comments " + std::to_string(round), text, text, 3, &agreement);
    test::CheckAgreement("wider " + std::to_string(round), text, wider, 2, &agreement);
  }
  EXPECT_GT(agreement.refusals, agreement.pairs / 4);
  EXPECT_LT(agreement.refusals, agreement.pairs);
  for (const std::string& problem : agreement.disagreements) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace korva
