#include "formatter/wrap_lexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korva {
namespace {

// Texts with every kind of token the lexer follows: literals with doubled quotes, both
// kinds of comment ("(*)" and "{$" included), numbers with fractions, exponents and signs,
// hexadecimal, ".)", and ASM blocks that END closes.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {
      "x := 'it''s' + 'a'#13; { c } (* d *) (*) e *) {$R+} y",
      "a := 1.5E-3 + 2e+10 - $1E3 * x1E3 / 12.) + arr[1.)",
      "asm mov ax, 1; end; ASM\nnop\nEND; asmx := endy; as := m; en := d",
      "{ a{$b } c } { {$ x } (* ( * ) *) ')' 'unterminated",
      "Abc_1 _x9 q 12ab 3.x 4..5 1e 1e+ 1e+5e5",
  };
  for (const auto& entry : std::filesystem::directory_iterator(KORVA_TESTDATA_DIR)) {
    if (entry.path().extension() != ".input") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

void ExpectSameView(const WrapLexer& one_by_one, const WrapLexer& spans, const std::string& at) {
  ASSERT_EQ(one_by_one.InString(), spans.InString()) << at;
  for (char next : std::string(")0a ;\r*"))
    ASSERT_EQ(one_by_one.MustJoin(next), spans.MustJoin(next)) << at << " before " << next;
}

// TakeSpan skips and shortcuts; wherever the text is cut into spans, the lexer must see
// what taking one character at a time sees.
TEST(WrapLexerTest, SpansAgreeWithOneCharacterAtATime) {
  for (const std::string& text : Texts()) {
    for (size_t span : {1u, 2u, 3u, 5u, 8u, 64u}) {
      WrapLexer one_by_one;
      WrapLexer spans;
      size_t line_start = 0;
      for (size_t i = 0; i <= text.size(); ++i) {
        bool line_end = i == text.size() || text[i] == '\r' || text[i] == '\n';
        if (!line_end) continue;
        std::string line = text.substr(line_start, i - line_start);
        for (size_t at = 0; at < line.size(); at += span) {
          std::string part = line.substr(at, span);
          for (char c : part) one_by_one.Take(c);
          spans.TakeSpan(part);
          ExpectSameView(one_by_one, spans, text.substr(0, line_start + at + part.size()));
        }
        one_by_one.LineBreak();
        spans.LineBreak();
        line_start = i + 1;
      }
    }
  }
}

}  // namespace
}  // namespace korva
