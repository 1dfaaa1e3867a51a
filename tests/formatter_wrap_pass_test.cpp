// The wrap pass on its own, over texts as the first pass writes them, and the three passes of
// a wrapping run; word conversion is off so that letter case never interferes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "formatter/pass_run.h"
#include "formatter/wrap_pass.h"
#include "support/golden.h"

namespace korva::test {
namespace {

FormatOptions Wrapping(uint8_t line_length) {
  FormatOptions options;
  options.ConvertWords = false;
  options.LineLength = line_length;
  return options;
}

// The wrap pass over `text` in memory, as FormatFile runs it between the two format passes.
std::string Wrapped(const std::string& text, const FormatOptions& options) {
  return RunPassOnText(text, options, 2);
}

std::string Wrapped(const std::string& text) {
  return Wrapped(text, Wrapping(40));
}

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

const std::string kExample =
    "  WriteLn ('Hello world, this is a rather long string literal', x, y, z, aaaa, bbbb);";

TEST(WrapPassTest, CutsTheLongWriteLnIntoThreeLines) {
  std::string wrapped = Wrapped("\r\n" + kExample + "\r\n\x1a\x1a");
  std::string first = "  WriteLn ('Hello world, this is a '";
  std::string second = "  +'rather long string literal', x, y, ";
  std::string third = "  z, aaaa, bbbb);";
  EXPECT_EQ(wrapped, "\r\n" + first + "\r\n" + second + "\r\n" + third + "\r\n\x1a");
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(second.size(), 39u);
  EXPECT_EQ(third.size(), 17u);
}

// The third pass puts a blank after the "+"; the run's last step drops the blank that ends
// the cut line, which so stays within the limit.
TEST(WrapPassTest, ThirdPassSpacesTheReopenedLiteral) {
  EXPECT_EQ(FormatOnce("\r\n" + kExample + "\r\n", Wrapping(40)),
            "\r\n  WriteLn ('Hello world, this is a '\r\n"
            "  + 'rather long string literal', x, y,\r\n"
            "  z, aaaa, bbbb);\r\n\x1a\x1a");
}

struct WrapCase {
  const char* name;
  std::string input;  // a text as the first pass writes it
  std::string wrapped;
};

const std::string kFits = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";  // 39 characters

const WrapCase kWrapCases[] = {
    {"a line of 39 characters fits", "\r\n  " + kFits.substr(0, 37) + "\r\n  x",
     "\r\n  " + kFits.substr(0, 37) + "\r\n  x"},
    {"a line of 40 characters is cut", "\r\n  " + kFits.substr(0, 38) + "\r\n  x",
     "\r\n  aaaa bbbb cccc dddd eeee ffff gggg \r\n  hhh\r\n  x"},
    {"the first line counts one column more", kFits + "\r\nx",
     "aaaa bbbb cccc dddd eeee ffff gggg \r\nhhhh\r\nx"},
    {"after a line break the same line fits", "\r\n" + kFits + "\r\nx", "\r\n" + kFits + "\r\nx"},
    {"an empty line keeps its blanks", "\r\n  a;\r\n    \r\n  b", "\r\n  a;\r\n    \r\n  b"},
    {"a row of dashes is never cut inside", "\r\n  {\r\n  " + std::string(60, '-') + "\r\n  }",
     "\r\n  {\r\n  " + std::string(60, '-') + "\r\n  }"},
    {"a deep line is indented by half the line length",
     "\r\n" + Blanks(30) + "aaaa bbbb cccc dddd eeee",
     "\r\n" + Blanks(20) + "aaaa bbbb cccc \r\n" + Blanks(20) + "dddd eeee"},
    {"tabs count eight", "\r\n\t\t\t\tx", "\r\n" + Blanks(20) + "x"},
    {"a piece too long for any line moves and stays long",
     "\r\n  a := " + std::string(50, 'b') + ";\r\n  c",
     "\r\n  a := \r\n  " + std::string(50, 'b') + ";\r\n  c"},
    {"a final ';' gets the end of file character", "\r\n  x := 1;", "\r\n  x := 1;\x1a"},
    {"a final letter is appended untouched", "\r\n  end", "\r\n  end"},
    {"one of the two final Ctrl-Z characters is taken", "\r\n  end.\r\n\x1a\x1a",
     "\r\n  end.\r\n\x1a"},
    {"the end of file character moves with the last piece",
     "\r\n  aaaa bbbb cccc dddd eeee ffff gggg hhhh;",
     "\r\n  aaaa bbbb cccc dddd eeee ffff gggg \r\n  hhhh;\x1a"},
    {"a literal cut at its closing quote leaves the quote behind",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff ', x;\r\n  y",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff '\r\n  , x;\r\n  y"},
    {"an apostrophe in a brace comment is no quote",
     "\r\n  { don't cut this comment in a bad way at all }",
     "\r\n  { don't cut this comment in a bad \r\n  way at all }"},
    {"an apostrophe in a star comment is no quote",
     "\r\n  (* don't cut this comment in a bad way at all *)",
     "\r\n  (* don't cut this comment in a bad \r\n  way at all *)"},
    {"a literal after a comment with an apostrophe is cut as a literal",
     "\r\n  { it's } s := 'aaaa bbbb cccc dddd eeee';",
     "\r\n  { it's } s := 'aaaa bbbb cccc dddd '\r\n  +'eeee';\x1a"},
    {"a star at a line's end and a paren on the next end no comment",
     "\r\n  (* a *\r\n  ) don't cut this comment in a bad way *)",
     "\r\n  (* a *\r\n  ) don't cut this comment in a bad \r\n  way *)"},
    {"a brace in a literal opens no comment", "\r\n  s := '{ aaaa bbbb cccc dddd eeee ffff gggg';",
     "\r\n  s := '{ aaaa bbbb cccc dddd eeee '\r\n  +'ffff gggg';\x1a"},
    {"a star comment's end stays whole", "\r\n  (* aaaa bbbb cccc dddd eeee ffff gg *)\r\n  x",
     "\r\n  (* aaaa bbbb cccc dddd eeee ffff \r\n  gg *)\r\n  x"},
    {"the alternative bracket stays whole", "\r\n  x := a(." + std::string(27, 'v') + ".);\r\n  y",
     "\r\n  x := a(.\r\n  " + std::string(27, 'v') + ".);\r\n  y"},
    {"a doubled quote after the cut stays doubled",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee ff ''quoted'' text';\r\n  x",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee ff '\r\n  +'''quoted'' text';\r\n  x"},
    {"a closing quote before #13 stays with it",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff '#13#10;\r\n  x",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff '\r\n  +''#13#10;\r\n  x"},
    {"a closing quote before ^M stays with it",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff '^M^J;\r\n  x",
     "\r\n  s := 'aaaa bbbb cccc dddd eeee fffff '\r\n  +''^M^J;\r\n  x"},
    {"a piece that begins a line stays", "\r\n  " + std::string(50, 'x') + " y\r\n  z",
     "\r\n  " + std::string(50, 'x') + " \r\n  y\r\n  z"},
    {"the first piece of the text stays", std::string(50, 'x') + " y\r\n  z",
     std::string(50, 'x') + " \r\ny\r\n  z"},
    {"a piece after the first line's blanks stays", Blanks(6) + std::string(50, 'x') + " y\r\n  z",
     Blanks(6) + std::string(50, 'x') + " \r\ny\r\n  z"},
    {"a run of blanks stays", Blanks(50) + "y", Blanks(50) + "y"},
    {"a text of one character is kept", "x", "x"},
    {"a text of one character and a Ctrl-Z is kept", "x\x1a", "x"},
    {"an assembler statement is never cut",
     "\r\n  asm\r\n    mov ax, word ptr [bp + 6]; add ax, word ptr [bp + 8]\r\n  end;",
     "\r\n  asm\r\n    mov ax, word ptr [bp + 6]; add ax, word ptr [bp + 8]\r\n  end;\x1a"},
    {"after the assembler block's end lines are cut again",
     "\r\n  asm nop end; aaaa bbbb cccc dddd eeee ffff gggg;",
     "\r\n  asm nop end; aaaa bbbb cccc dddd \r\n  eeee ffff gggg;\x1a"},
    {"asm inside a longer word opens no block", "\r\n  Basm := aaaa + bbbb + cccc + dddd + eeee;",
     "\r\n  Basm := aaaa + bbbb + cccc + dddd + \r\n  eeee;\x1a"},
    {"a compiler directive is never cut", "\r\n  x := 1; {$I aaaa\\bbbb\\cccc\\dddd.inc } y := 2;",
     "\r\n  x := 1; \r\n  {$I aaaa\\bbbb\\cccc\\dddd.inc } y := 2;\x1a"},
    {"blanks after a closing quote stay behind",
     "\r\n  WriteLn ('aaaa bbbb cccc dddd eeee a '    );\r\n  x",
     "\r\n  WriteLn ('aaaa bbbb cccc dddd eeee a '    \r\n  );\r\n  x"},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const WrapCase& c, std::ostream* out) {
  *out << c.name;
}

class WrapCaseTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapCaseTest, WrapsAsTheRulesSay) {
  EXPECT_EQ(Wrapped(GetParam().input), GetParam().wrapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrapCaseTest, testing::ValuesIn(kWrapCases),
                         [](const testing::TestParamInfo<WrapCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Each of the nine break characters ends a piece; no other character does.
// A run of blanks that ends a piece is held as a count, and its columns still count as the
// 8-bit column does: 255 blanks bring the line back below the limit, 300 do not, nor do more
// than the read buffer holds.
TEST(WrapPassTest, ALongRunOfBlanksCountsItsColumnsAsEachBlankWould) {
  const std::pair<size_t, std::string> cases[] = {
      {30, "\r\n  x :=" + Blanks(30) + "1; \r\n  y := 2;\r\n\x1a"},
      {255, "\r\n  x :=" + Blanks(255) + "1; y := 2;\r\n\x1a"},
      {300, "\r\n  x \r\n  :=" + Blanks(300) + "\r\n  1; y := 2;\r\n\x1a"},
      {70000, "\r\n  x \r\n  :=" + Blanks(70000) + "\r\n  1; y := 2;\r\n\x1a"},
  };
  for (const auto& [blanks, expected] : cases)
    EXPECT_EQ(Wrapped("\r\n  x :=" + Blanks(blanks) + "1; y := 2;\r\n\x1a"), expected) << blanks;
}

TEST(WrapPassTest, CutsOnlyAfterBreakCharacters) {
  for (int code = 32; code < 127; ++code) {
    char c = static_cast<char>(code);
    std::string line = "\r\n  " + std::string(36, 'a') + c + "bb\r\n  x";
    bool breaks = std::string_view(" *+,-./;=").find(c) != std::string_view::npos;
    std::string expected = breaks ? "\r\n  " + std::string(36, 'a') + c + "\r\n  bb\r\n  x" : line;
    EXPECT_EQ(Wrapped(line), expected) << "after " << c;
  }
}

// The limit falls on every character of each number in turn; the number is never cut.
TEST(WrapPassTest, NeverCutsANumber) {
  for (std::string number : {"1.5", "1E-3", "3.14159", "1.5E+10", "2.5e-7", "12.75E+2"}) {
    for (size_t at = 1; at < number.size(); ++at) {
      std::string line = "\r\n  " + std::string(36 - at, 'v') + " " + number + ";";
      std::string wrapped = Wrapped(line);
      EXPECT_NE(wrapped.find("\r\n  " + number + ";"), std::string::npos)
          << number << " with the limit at character " << at << ": " << wrapped;
    }
  }
}

TEST(WrapPassTest, PlacesAStarCommentLineAtTheCommentColumn) {
  FormatOptions options = Wrapping(60);
  options.CommentColumnSet = true;
  options.CommentColumn = 5;
  EXPECT_EQ(Wrapped("\r\n  x := 1;\r\n      (* note *)\r\n      (x)\r\n  {b}", options),
            "\r\n  x := 1;\r\n    (* note *)\r\n      (x)\r\n    {b}");
}

// Texts of tokens that wrapping treats apart, long and short, in random order: literals with
// doubled quotes, control characters and indexes after them, comments of every kind, long
// words and runs of break characters, assembler blocks and line breaks.
std::vector<std::string> MixedTexts() {
  const std::vector<std::string> parts = {
      "'",
      "''",
      "'ab cd'",
      "#13",
      "^M",
      "[1]",
      ".Length",
      "(.2.)",
      "..",
      "{",
      "}",
      "{ x }",
      "(*",
      "*)",
      "//",
      "{$I a}",
      " ",
      "   ",
      "\t",
      "abcdefgh",
      std::string(90, 'w'),
      std::string(70, '-'),
      std::string(60, ' '),
      "+",
      ", ",
      ";",
      " := ",
      "1.5E-3",
      "asm",
      "end",
      "\r\n  ",
      "\r\n",
      "\xc3\xa9",
      "'" + std::string(80, 'q') + "'",
      "'" + std::string(50, 'r') + " " + std::string(50, 's') + "'"};
  std::mt19937 random(26);
  std::vector<std::string> texts;
  for (int t = 0; t < 400; ++t) {
    std::string text = "\r\n  ";
    size_t count = 1 + random() % 40;
    for (size_t i = 0; i < count; ++i) text += parts[random() % parts.size()];
    texts.push_back(text);
  }
  return texts;
}

// Where the input can be read again, a piece past the bound keeps only its ends in memory and
// the text far ahead of a literal is read again: the output is the one of a pass that holds
// everything, for every text, bound, line length and way of counting columns.
TEST(WrapPassTest, APieceReadAgainWrapsAsAPieceHeldWhole) {
  std::vector<std::string> texts = MixedTexts();
  for (const WrapCase& c : kWrapCases) texts.push_back(c.input);
  texts.push_back("\r\n  s := '" + std::string(3000, 'x') + " y'[1] + 'a b c'#13'd e'." +
                  std::string(2000, 'z') + ";\r\n  { " + std::string(5000, 'c') + " }");
  // Literals longer than the read buffer, with an index after them and without.
  for (const char* after : {"[1];", " + z;", "{ c } (. 1 .)", "'#13'.."})
    texts.push_back("\r\n  s := '" + std::string(200000, 'x') + " y y'" + after);
  for (const char* name : {"real_program.pas", "long_lines/literals.pas", "long_lines/comments.pas",
                           "long_lines/numbers.pas"})
    texts.push_back(
        RunPassOnText(ReadBytes(std::string(KORVA_TESTDATA_DIR) + "/" + name), Wrapping(40), 1));
  for (uint8_t length : {20, 40}) {
    for (bool characters : {false, true}) {
      FormatOptions options = Wrapping(length);
      options.CountCharacters = characters;
      std::vector<std::string> whole;
      for (const std::string& text : texts) whole.push_back(Wrapped(text, options));
      for (size_t bound : {2, 3, 7, 64}) {
        SetHeldPieceBoundForTesting(bound);
        for (size_t i = 0; i < texts.size(); ++i) {
          EXPECT_EQ(Wrapped(texts[i], options), whole[i]) << "text " << i << ", bound " << bound;
          // A handle that cannot be read again holds the piece whole, as before.
          EXPECT_EQ(RunPassOnHandle(MemoryReader(texts[i]), options, 2), whole[i]) << i;
        }
        SetHeldPieceBoundForTesting(0);
      }
    }
  }
}

}  // namespace
}  // namespace korva::test
