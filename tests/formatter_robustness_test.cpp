// No input crashes the formatter or loses a character: random bytes, random Pascal
// fragments, deep nesting, long words and lines, unbalanced brackets, under several settings.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/char_sets.h"
#include "formatter/engine.h"
#include "formatter/pass_run.h"
#include "platform/disk_interface.h"
#include "support/builtin_words.h"
#include "support/kept_characters.h"
#include "support/pascal_tokens.h"
#include "words/dictionary.h"

namespace korva::test {
namespace {

// The name appears only in failure messages, to tell which of the settings broke a random input.
struct Setting {
  const char* name;
  FormatOptions options;
};

// Builds one setting from plain values. A comment column of 0 means that none is set: 0 gives
// CommentColumnSet false with CommentColumn 1, while 200 gives true and 200. A real column 1 is
// therefore told apart from the unset case only by the flag.
FormatOptions Make(bool convert, bool structure, bool compact, uint8_t step, uint8_t length,
                   uint16_t comment_column) {
  FormatOptions o;
  o.ConvertWords = convert;
  o.Structure = structure;
  o.KeepCompact = compact;
  o.IndentStep = step;
  o.LineLength = length;
  o.CommentColumnSet = comment_column != 0;
  o.CommentColumn = comment_column == 0 ? 1 : comment_column;
  return test::WithBuiltinWords(o);
}

// The wrapped setting must stay last, because the bracket test takes it with back(). The tests
// below also treat a LineLength of 255 as "not wrapped", so a new entry that wraps needs another
// length to get the looser comparison.
const std::array<Setting, 6> kSettings{{
    {"default", Make(true, true, false, 2, 255, 0)},
    {"words kept, compact", Make(false, true, true, 2, 255, 0)},
    {"structure off", Make(true, false, false, 0, 255, 0)},
    {"step 10, comment column 1", Make(false, true, false, 10, 255, 1)},
    {"comment column 200", Make(true, true, false, 1, 255, 200)},
    {"wrapped at 40", Make(true, true, false, 2, 40, 0)},
}};

class RobustnessTest : public ::testing::Test {
 protected:
  // Formats the input once under each setting and expects an empty report of lost characters. The
  // wrapped flag goes along because wrapping may cut a literal into a concatenation, which adds
  // characters the input never had.
  static void ExpectNothingLost(const std::string& input, const std::string& what) {
    for (const Setting& setting : kSettings) {
      bool wrapped = setting.options.LineLength != 255;
      EXPECT_EQ(LostCharacters(input, FormatText(input, setting.options), wrapped), "")
          << what << ", " << setting.name;
    }
  }
};

// Counts bytes in one test and fragments in the next. The 0 makes the empty text an input as well.
const size_t kLengths[] = {0, 1, 2, 3, 7, 40, 300, 2000};

TEST_F(RobustnessTest, RandomBytes) {
  // The fixed seed repeats the same inputs on each run with the same standard library, so the
  // round number in a failure message is enough to find the input again.
  std::mt19937 random(1);
  // Draws int and casts afterwards, since the standard distribution does not accept char types.
  // The range takes in zero bytes and values above 127.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 25; ++round) {
    for (size_t length : kLengths) {
      std::string input;
      for (size_t i = 0; i < length; ++i) input.push_back(static_cast<char>(byte(random)));
      ExpectNothingLost(input, "random bytes, round " + std::to_string(round));
    }
  }
}

// Fragments that drive every state: keywords, quotes, comment brackets, line breaks.
const std::vector<std::string> kFragments = {
    "begin", "end",   "case", "of",        "record", "object",   "if",   "then",
    "else",  "while", "do",   "repeat",    "until",  "asm",      "type", "var",
    "const", "label", "uses", "procedure", "x",      "Item2End", "1",    "1.5E-3",
    "$1E",   ":",     ":=",   ";",         ",",      ".",        "(",    ")",
    "(*",    "*)",    "(*)",  "{",         "}",      "'",        "''",   "[",
    "]",     "+",     "-",    "*",         "=",      "<",        ">",    "^",
    "#13",   " ",     "  ",   "\t",        "\r\n",   "\n",       "\r",   "\n\r"};

TEST_F(RobustnessTest, RandomPascalFragments) {
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, kFragments.size() - 1);
  for (int round = 0; round < 40; ++round) {
    for (size_t count : kLengths) {
      std::string input;
      for (size_t i = 0; i < count; ++i) input += kFragments[pick(random)];
      // Rounds 7, 15, 23, 31 and 39 get an end-of-file character in the middle, which may split a
      // fragment. With no fragments at all, it is the whole input.
      if (round % 8 == 7) input.insert(input.size() / 2, 1, kEndOfFile);
      ExpectNothingLost(input, "fragments, round " + std::to_string(round));
    }
  }
}

// Whole tokens only: every literal is closed, so the compiler's tokens are defined and
// formatting must keep them ("(*)" opens a comment, as "(*" does). A "^" stands after a
// name: after a literal the compiler would read it as a control character ('a'^M).
const std::vector<std::string> kTokenFragments = {
    "begin",     "End",    "case",      "of",       "record",  "object",   "if",       "then",
    "else",      "while",  "do",        "repeat",   "until",   "asm",      "type",     "var",
    "const",     "uses",   "procedure", "x",        "y1",      "Item2End", "Co80Type", "1",
    "12",        "1.5E-3", "2e+10",     "$1E",      "x1E",     "'a b'",    "'it''s'",  "#13",
    "'a'#10'b'", "''",     "{c}",       "{ a  b }", "(* c *)", "(* {x *)", "{(*}",     ":",
    ":=",        ";",      ",",         ".",        "..",      "(",        ")",        "[",
    "]",         "+",      "-",         "*",        "/",       "=",        "<",        ">",
    "<=",        "<>",     "p^",        "@",        "(.",      ".)",       " ",        " ",
    "  ",        "\t",     "\r\n",      "\r\n",     "\n",      "\r"};

TEST_F(RobustnessTest, RandomProgramsKeepTheirTokens) {
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> pick(0, kTokenFragments.size() - 1);
  // Used for the wrapped setting alone. The other settings compare with default options, so a
  // literal cut in two or a blank added within a comment's text fails there.
  TokenOptions wrapped{.fold_concatenation = true, .drop_comment_blanks = true};
  for (int round = 0; round < 60; ++round) {
    for (size_t count : {5, 30, 200, 1000}) {
      std::string input;
      for (size_t i = 0; i < count; ++i) input += kTokenFragments[pick(random)];
      for (const Setting& setting : kSettings) {
        bool wraps = setting.options.LineLength != 255;
        EXPECT_EQ(FirstTokenDifference(input, FormatText(input, setting.options),
                                       wraps ? wrapped : TokenOptions{}),
                  "")
            << "round " << round << ", " << setting.name << "\n"
            << input;
      }
    }
  }
}

// "(." and ".)" are brackets too: wrapping must not cut one at its full stop.
TEST_F(RobustnessTest, WrappingKeepsAlternativeBrackets) {
  TokenOptions wrapped{.fold_concatenation = true, .drop_comment_blanks = true};
  // The growing name pushes the brackets across the wrap column. In the input, "(" stands at
  // column length + 12, so a length of 28 puts it at column 40 and its full stop at 41, on either
  // side of the limit.
  for (size_t length = 1; length <= 40; ++length) {
    std::string input = "begin\r\n  x := " + std::string(length, 'c') + " + a(.1.);\r\nend.\r\n";
    EXPECT_EQ(FirstTokenDifference(input, FormatText(input, kSettings.back().options), wrapped), "")
        << "identifier of " << length;
  }
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(RobustnessTest, DeepNestingLongWordsAndUnbalancedBrackets) {
  // Most counts are 300, which is above the 255 entries that can be open at once. The unbalanced
  // input opens 400 brackets and closes 600, leaving 200 closings with nothing to match.
  const std::vector<std::string> inputs = {
      Repeat("begin\r\n", 300) + "x;\r\n" + Repeat("end;\r\n", 300),
      Repeat("while x do begin\r\n", 300) + "x;\r\n" + Repeat("end;\r\n", 300),
      Repeat("case x of 1: ", 300) + "y;\r\n" + Repeat("end;\r\n", 300),
      Repeat("repeat if a then\r\n", 300) + Repeat("until b;\r\n", 300),
      "x := " + std::string(300, 'a') + ";\r\n" + std::string(300, 'b'),
      std::string(300, '+') + "\r\n" + std::string(300, ':') + "\r\n" + std::string(300, ';'),
      "{" + std::string(300, 'c') + "}\r\n'" + std::string(300, 'd') + "'\r\n",
      std::string(40, '\t') + "x;\r\n" + std::string(40, '\t') + "y;\r\n",
      "begin\r\n" + std::string(300, ' ') + "x;\r\nend.",
      Repeat("((", 200) + "\r\nvar\r\nx;" + Repeat("))", 300) + "\r\nvar\r\nx;",
      "[[[ ]]]]] )))) *) } ((( (* (*) var\r\n{ ( } ' ( ' x",
  };
  for (size_t i = 0; i < inputs.size(); ++i)
    ExpectNothingLost(inputs[i], "input " + std::to_string(i));
}

// The indentation of each line of the output.
std::vector<size_t> Indents(const std::string& out) {
  std::vector<size_t> indents;
  size_t start = 0;
  // The "<=" lets a text that ends in CR LF yield one last, empty piece. For example, "a", CR LF,
  // "  b", CR LF gives 0, 2 and npos, as a line without a non-blank character has no indentation
  // to report.
  while (start <= out.size()) {
    size_t end = out.find("\r\n", start);
    std::string line = out.substr(start, end == std::string::npos ? end : end - start);
    indents.push_back(line.find_first_not_of(' '));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return indents;
}

// Past 255 open entries further pushes are ignored, and so are the closings that would match
// them: each closing line comes back to the indentation of its opening line.
void ExpectClosingsMirrorOpenings(const std::string& open, const std::string& close) {
  // Must stay above 255, or the ignored pushes and closings are never reached.
  const size_t depth = 300;
  FormatOptions options;
  options.ConvertWords = false;
  std::string out =
      FormatText(Repeat(open + "\n", depth) + "x;\n" + Repeat(close + "\n", depth), options);
  std::vector<size_t> indents = Indents(out);
  // Expects 300 openings, the "x;" line and 300 closings, 601 in all. Indents splits at CR LF
  // only, so the inner line feeds must have become CR LF, and a CR LF at the very end would make
  // it 602. The check also guards the indexing below.
  ASSERT_EQ(indents.size(), 2 * depth + 1) << open;
  for (size_t k = 0; k < depth; ++k)
    ASSERT_EQ(indents[2 * depth - k], indents[k]) << open << ": level " << k;
}

// A failed ASSERT leaves only the helper it stands in, so the remaining pairs are still tried.
TEST_F(RobustnessTest, FullStackDamagesNothing) {
  ExpectClosingsMirrorOpenings("while x do begin", "end;");
  ExpectClosingsMirrorOpenings("repeat", "until c;");
  ExpectClosingsMirrorOpenings("if a then begin", "end;");
}

}  // namespace
}  // namespace korva::test
