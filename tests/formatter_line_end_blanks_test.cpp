// The last step of every run drops the blanks and tabs that end a line, except those of a
// literal left open at its line end; it reads whole blocks, so where the blocks of a text
// end must not change a byte of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/char_sets.h"
#include "formatter/line_end_blanks.h"
#include "platform/disk_interface.h"

namespace korva {
namespace {

// `text` written in blocks of the given sizes (the rest in one last block).
std::string Dropped(std::string_view text, const std::vector<size_t>& blocks = {}) {
  std::string out;
  std::unique_ptr<FileHandle> sink = WithoutLineEndBlanks(MemoryWriter(&out));
  size_t at = 0;
  for (size_t size : blocks) {
    size = std::min(size, text.size() - at);
    EXPECT_EQ(sink->Write(text.data() + at, size), 0);
    at += size;
  }
  EXPECT_EQ(sink->Write(text.data() + at, text.size() - at), 0);
  EXPECT_EQ(sink->Close(), 0);
  return out;
}

// The rule one character at a time, as a reader of program text follows it.
std::string ByCharacter(std::string_view text) {
  enum { kCode, kLiteral, kBrace, kParenStar, kLineComment } place = kCode;
  auto ends_line = [](char c) { return c == '\r' || c == '\n' || c == kEndOfFile; };
  std::string out, held;
  char last = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      held += c;
      last = c;
      continue;
    }
    if (!ends_line(c) || place == kLiteral) out += held;
    held.clear();
    out += c;
    char before = last;
    last = c;
    if (place == kCode && c == '\'')
      place = kLiteral;
    else if (place == kCode && c == '{')
      place = kBrace;
    else if (place == kCode && c == '*' && before == '(')
      place = kParenStar, last = 0;
    else if (place == kCode && c == '/' && before == '/')
      place = kLineComment;
    else if (place == kLiteral && (c == '\'' || ends_line(c)))
      place = kCode;
    else if (place == kBrace && c == '}')
      place = kCode;
    else if (place == kParenStar && c == ')' && before == '*')
      place = kCode, last = 0;
    else if (place == kLineComment && ends_line(c))
      place = kCode;
  }
  return place == kLiteral ? out + held : out;
}

TEST(LineEndBlanks, DropsWhatEndsALineAndKeepsWhatALiteralHolds) {
  const struct {
    std::string_view text, expected;
  } cases[] = {
      {"a := 1;  \r\nb; \t\n\tc;\t \x1a", "a := 1;\r\nb;\n\tc;\x1a"},
      {"x  ", "x"},                                  // the end of the text ends a line
      {"s := 'ab  \r\n  c;", "s := 'ab  \r\n  c;"},  // an open literal keeps them
      {"s := 'ab'  \r\n", "s := 'ab'\r\n"},          // a closed one does not
      {"s := 'a''b  \r\n", "s := 'a''b  \r\n"},      // a doubled apostrophe closes and opens
      {"'open  ", "'open  "},                        // open at the very end
      {"{ 'x }  \r\n", "{ 'x }\r\n"},                // no literal inside a comment
      {"(* 'x *)  \r\n", "(* 'x *)\r\n"},
      {"(*) 'x  \r\n", "(*) 'x\r\n"},                // "(*)" opens a comment: the "'" is in it
      {"(*)*) 'x  \r\n", "(*)*) 'x  \r\n"},          // and "*)" closes it
      {"// 'x  \r\n'y  \r\n", "// 'x\r\n'y  \r\n"},  // a line comment ends at the line end
      {"/ / 'x  \n", "/ / 'x  \n"},
      {"( * 'x  \n", "( * 'x  \n"},
      {"   \r\n\r\n  \t  \n", "\r\n\r\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dropped(c.text), c.expected) << c.text;
    EXPECT_EQ(ByCharacter(c.text), c.expected) << c.text;
    // Every cut into two blocks, and one character per block.
    for (size_t cut = 0; cut <= c.text.size(); ++cut)
      EXPECT_EQ(Dropped(c.text, {cut}), c.expected) << c.text << " cut at " << cut;
    EXPECT_EQ(Dropped(c.text, std::vector<size_t>(c.text.size(), 1)), c.expected) << c.text;
  }
}

// Texts of the characters that matter, in blocks of random sizes, against the rule read one
// character at a time; runs of blanks longer than a block are among them.
// Counts the writes that reach it: a sink on a file pays a system call for each.
class CountingSink : public FileHandle {
 public:
  explicit CountingSink(std::string* out) : out_(out) {}
  long Read(char*, size_t) override { return 0; }
  uint16_t Write(const char* buf, size_t n) override {
    ++writes;
    largest = std::max(largest, n);
    out_->append(buf, n);
    return 0;
  }
  uint16_t Close() override { return 0; }
  size_t writes = 0;
  size_t largest = 0;

 private:
  std::string* out_;
};

TEST(LineEndBlanks, ABlockOfManyLinesGoesOutInOneWrite) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "x := 1;  \r\n  ";
  std::string out;
  auto counting = std::make_unique<CountingSink>(&out);
  CountingSink* sink = counting.get();
  std::unique_ptr<FileHandle> dropper = WithoutLineEndBlanks(std::move(counting));
  ASSERT_EQ(dropper->Write(lines.data(), lines.size()), 0);
  EXPECT_EQ(sink->writes, 1u);
  // A literal's blanks, held past the block's end, go out in parts of bounded size.
  const std::string literal = "'" + std::string(size_t{3} << 20, ' ');
  ASSERT_EQ(dropper->Write(literal.data(), literal.size()), 0);
  ASSERT_EQ(dropper->Close(), 0);
  EXPECT_EQ(out, ByCharacter(lines + literal));
  EXPECT_LE(sink->largest, size_t{128} << 10);
}

TEST(LineEndBlanks, BlocksOfAnySizeGiveTheSameResult) {
  std::mt19937 random(22);
  const std::string_view alphabet = "  \t\t\r\n\x1a'{}(*)/ax";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t length = random() % 200;
    for (size_t i = 0; i < length; ++i) {
      char c = alphabet[random() % alphabet.size()];
      text.append(c == ' ' && random() % 8 == 0 ? random() % 40 : 1, c);
    }
    std::vector<size_t> blocks;
    for (size_t left = text.size(); left > 0;) {
      size_t size = std::min<size_t>(left, random() % 24);
      blocks.push_back(size);
      left -= size;
    }
    ASSERT_EQ(Dropped(text, blocks), ByCharacter(text)) << text;
  }
}

}  // namespace
}  // namespace korva
