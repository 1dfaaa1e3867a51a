// Texts full of long lines, wrapped at every line length from 40 to 120: the program keeps its
// tokens, no line is longer than wrapping allows, and a second run changes no token.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "formatter/format_pass.h"
#include "formatter/pass_run.h"
#include "formatter/wrap_pass.h"
#include "support/builtin_words.h"
#include "support/golden.h"
#include "support/korva_run.h"
#include "support/pascal_tokens.h"
#include "words/dictionary.h"

namespace korva::test {
namespace {

const std::string kTestData = KORVA_TESTDATA_DIR;
const char* const kFixtures[] = {
    "real_program.pas",       "long_lines/literals.pas",         "long_lines/comments.pas",
    "long_lines/numbers.pas", "long_lines/deep_indentation.pas",
};
constexpr int kShortest = 40;
constexpr int kLongest = 120;
constexpr int kStep = 10;

// The lines of a formatted text, without the Ctrl-Z characters at its end.
std::vector<std::string> LinesOf(std::string text) {
  while (text.ends_with('\x1a')) text.pop_back();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != text.npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

bool IsBreak(char c) {
  return std::string_view(" *+,-./;=").find(c) != std::string_view::npos;
}
bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

// Wrapping keeps together a comment's "*)", the bracket ".)", and a number's "1." and "5" or
// "E-" and "3".
bool MustStayJoined(const std::string& text, size_t cut) {
  char before = text[cut - 1];
  char after = text[cut];
  if ((before == '*' || before == '.') && after == ')') return true;
  if (!IsDigitChar(after) || cut < 2) return false;
  char ahead = text[cut - 2];
  if (before == '.') return IsDigitChar(ahead);
  bool exponent = ahead == 'E' || ahead == 'e';
  return (before == '+' || before == '-') && exponent && cut >= 3 &&
         (IsDigitChar(text[cut - 3]) || text[cut - 3] == '.');
}

// True when the wrap pass finds no place to cut `text`: it is one piece.
bool IsOnePiece(const std::string& text) {
  for (size_t i = 1; i < text.size(); ++i)
    if (IsBreak(text[i - 1]) && !IsBreak(text[i]) && !MustStayJoined(text, i)) return false;
  return true;
}

size_t IndentOf(const std::string& line) {
  return std::min(line.find_first_not_of(' '), line.size());
}

// "" when `line` keeps to `limit` characters, or exceeds it only as the rules allow: by the
// quote that closes a cut literal at its end, together with the blanks after such a quote,
// which never move; by the blank that the third pass puts into a `reopen` ("+ '") at its
// start; by `deeper` blanks of indentation that the third pass added; or because it holds a
// single piece, too long for any line.
std::string LengthFault(const std::string& line, size_t limit, const std::string& reopen,
                        size_t deeper) {
  std::string text = line.substr(IndentOf(line));
  size_t allowed = limit + deeper;
  if (text.starts_with(reopen)) {
    allowed += reopen.size() - 2;
    text = text.substr(reopen.size());
  }
  size_t end = line.find_last_not_of(' ') + 1;
  if (end > 0 && line[end - 1] == '\'') allowed += 1 + line.size() - end;
  if (line.size() <= allowed) return "";
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  if (text.ends_with('\'')) text.pop_back();
  if (IsOnePiece(text)) return "";
  return std::to_string(line.size()) + " characters: " + line;
}

// For every line of `final`, the line of `wrapped` where its text begins: the third pass only
// sets blanks and starts new lines, so the texts agree character by character without blanks.
// Empty when they do not agree.
std::vector<size_t> OriginLines(const std::vector<std::string>& wrapped,
                                const std::vector<std::string>& final) {
  std::vector<std::pair<char, size_t>> chars;
  for (size_t i = 0; i < wrapped.size(); ++i)
    for (char c : wrapped[i])
      if (c != ' ') chars.emplace_back(static_cast<char>(toupper(c)), i);
  std::vector<size_t> origins;
  size_t at = 0;
  for (const std::string& line : final) {
    origins.push_back(at < chars.size() ? chars[at].second : wrapped.size() - 1);
    for (char c : line) {
      if (c == ' ') continue;
      if (at >= chars.size() || chars[at].first != toupper(c)) return {};
      ++at;
    }
  }
  return at == chars.size() ? origins : std::vector<size_t>{};
}

// Lines that hold nothing but blanks; wrapping must leave no such line behind.
size_t BlankLines(const std::string& text) {
  std::vector<std::string> lines = LinesOf(text);
  return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
  });
}

// The tokens of the program; comments compare without their blanks, since a cut at "." or "-"
// inside a comment adds a line break that was not there.
std::vector<Token> ProgramTokens(const std::string& text) {
  std::vector<Token> tokens = PascalTokens(text, {.fold_concatenation = true});
  for (Token& t : tokens)
    if (t.kind == TokenKind::kComment) std::erase(t.text, ' ');
  return tokens;
}

std::string TokenFault(const std::string& expected, const std::string& actual) {
  std::vector<Token> want = ProgramTokens(expected);
  std::vector<Token> got = ProgramTokens(actual);
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  if (i == want.size() && i == got.size()) return "";
  auto shown = [](const std::vector<Token>& t, size_t at) {
    return at < t.size() ? t[at].spelling + " (line " + std::to_string(t[at].line) + ")"
                         : std::string("end of text");
  };
  return "token " + std::to_string(i + 1) + ": expected " + shown(want, i) + ", got " +
         shown(got, i);
}

// Every line of the wrap pass's output that is longer than the rules allow.
std::vector<std::string> WrappedFaults(const std::string& wrapped, int line_length) {
  std::vector<std::string> faults;
  std::vector<std::string> lines = LinesOf(wrapped);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string fault = LengthFault(lines[i], line_length - 1, "+'", 0);
    if (!fault.empty()) faults.push_back("line " + std::to_string(i + 1) + ", " + fault);
  }
  return faults;
}

// The same for the third pass's output, which may indent a line deeper than the wrap pass
// did: the structure rules set its indentation anew.
std::vector<std::string> FinalFaults(const std::string& wrapped, const std::string& final,
                                     int line_length) {
  std::vector<std::string> before = LinesOf(wrapped);
  std::vector<std::string> after = LinesOf(final);
  std::vector<size_t> origins = OriginLines(before, after);
  if (origins.empty()) return {"the third pass changed more than blanks and line breaks"};
  std::vector<std::string> faults;
  for (size_t i = 0; i < after.size(); ++i) {
    size_t was = IndentOf(before[origins[i]]);
    size_t deeper = IndentOf(after[i]) > was ? IndentOf(after[i]) - was : 0;
    std::string fault = LengthFault(after[i], line_length - 1, "+ '", deeper);
    if (!fault.empty()) faults.push_back("line " + std::to_string(i + 1) + ", " + fault);
  }
  return faults;
}

class WrapSweepTest : public testing::TestWithParam<const char*> {};

TEST_P(WrapSweepTest, KeepsTokensAndLineLengthAtEveryLimit) {
  std::string source = ReadBytes(kTestData + "/" + GetParam());
  ASSERT_FALSE(source.empty()) << GetParam();
  for (int length = kShortest; length <= kLongest; length += kStep) {
    SCOPED_TRACE("line length " + std::to_string(length));
    FormatOptions options = test::WithBuiltinWords({});
    options.LineLength = static_cast<uint8_t>(length);
    std::string first = RunPassOnText(source, options, 1);
    std::string wrapped = RunPassOnText(first, options, 2);
    std::string final = RunPassOnText(wrapped, options, 3);
    ASSERT_EQ(final, FormatOnce(source, options));
    // Further runs, where the first result still moves, keep the tokens as well.
    EXPECT_EQ(TokenFault(source, FormatText(source, options)), "");
    EXPECT_EQ(TokenFault(source, wrapped), "");
    EXPECT_EQ(TokenFault(source, final), "");
    EXPECT_EQ(BlankLines(wrapped), BlankLines(first));
    EXPECT_EQ(BlankLines(final), BlankLines(first));
    EXPECT_EQ(WrappedFaults(wrapped, length), std::vector<std::string>{});
    EXPECT_EQ(FinalFaults(wrapped, final, length), std::vector<std::string>{});
    EXPECT_EQ(TokenFault(final, FormatText(final, options)), "") << "second run";
  }
}

// The program itself, run on files, wraps exactly as the passes in memory do.
TEST(WrapProgramTest, WrapsFilesAsInMemory) {
  for (const char* fixture : {"real_program.pas", "long_lines/literals.pas"}) {
    std::string source = ReadBytes(kTestData + "/" + fixture);
    for (int length : {kShortest, 2 * kShortest}) {
      FormatOptions options;
      options.LineLength = static_cast<uint8_t>(length);
      std::string on_disk = FormatWithKorva(source, {"-s:" + std::to_string(length)});
      EXPECT_EQ(FirstDifference(FormattedText(source, options), on_disk), "")
          << fixture << " at line length " << length;
      EXPECT_EQ(TokenFault(source, on_disk), "") << fixture << " at line length " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WrapSweepTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(name.rfind('/') + 1);
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace korva::test
