#include "common/piece_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/small_copy.h"

namespace korva {
namespace {

// Both copies must write exactly the bytes a memcpy writes, for every short length and a
// few long ones (CopyPadded may write garbage past them, which is then ignored).
TEST(SmallCopyTest, CopiesExactlyTheGivenBytes) {
  std::string source;
  for (int i = 0; i < 200; ++i) source.push_back(static_cast<char>('a' + i % 26));
  for (size_t n : std::vector<size_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 150}) {
    std::string small(n + 8, '#');
    CopySmall(small.data(), source.data(), n);
    EXPECT_EQ(small.substr(0, n), source.substr(0, n)) << n;
    EXPECT_EQ(small.substr(n), std::string(8, '#')) << n;  // nothing past the end
    std::string padded(n + kCopySlack, '#');
    CopyPadded(padded.data(), source.data(), n);
    EXPECT_EQ(padded.substr(0, n), source.substr(0, n)) << n;
  }
}

TEST(PieceTextTest, BehavesAsAStringThroughGrowth) {
  PieceText text;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    char c = static_cast<char>('A' + i % 26);
    text.push_back(c);
    expected.push_back(c);
    if (i % 7 == 0) {
      text.append("xy");
      expected.append("xy");
    }
    if (i % 11 == 0) {
      text.insert(text.size() - 1, ' ');
      expected.insert(expected.size() - 1, 1, ' ');
    }
  }
  std::string long_run(700, 'q');
  text.AppendPadded(long_run.data(), 300);  // the source is readable far past 300
  expected.append(300, 'q');
  EXPECT_EQ(std::string_view(text), expected);
  std::string same_size = "abc" + expected.substr(3) + std::string(kCopySlack, '!');
  text.ReplaceSameSize(same_size.data());
  expected.replace(0, 3, "abc");
  EXPECT_EQ(std::string_view(text), expected);
  text.pop_back();
  expected.pop_back();
  EXPECT_EQ(text.back(), expected.back());

  PieceText other;
  other.assign("short");
  text.swap(other);
  EXPECT_EQ(std::string_view(text), "short");
  EXPECT_EQ(std::string_view(other), expected);
  EXPECT_TRUE(text.starts_with("sh"));
  EXPECT_TRUE(text.starts_with('s'));
  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(text.starts_with('s'));
}

}  // namespace
}  // namespace korva
