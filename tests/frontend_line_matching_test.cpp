#include "diff/line_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace korva {
namespace {

// The length of a longest common subsequence, by the textbook table.
size_t LcsLength(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;)
      next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
    std::swap(row, next);
  }
  return row[0];
}

std::vector<int> Random(std::mt19937& random, size_t size, int alphabet) {
  std::vector<int> ids(size);
  for (int& id : ids) id = static_cast<int>(random() % static_cast<unsigned>(alphabet));
  return ids;
}

// True when some line occurs once in each text: such lines anchor the matching, which may
// then keep fewer lines than a minimal diff.
bool SharesAUniqueLine(const std::vector<int>& a, const std::vector<int>& b) {
  for (int id : a)
    if (std::count(a.begin(), a.end(), id) == 1 && std::count(b.begin(), b.end(), id) == 1)
      return true;
  return false;
}

// Small texts of few distinct lines and of many: the pairs are true and in order, and as
// many as a minimal diff has where no unique line anchors them.
TEST(LineMatchingTest, SmallTextsGetAMinimalMatching) {
  std::mt19937 random(20);
  for (int round = 0; round < 3000; ++round) {
    int alphabet = round % 3 == 0 ? 2 : round % 3 == 1 ? 5 : 40;
    std::vector<int> a = Random(random, random() % 40, alphabet);
    std::vector<int> b = Random(random, random() % 40, alphabet);
    auto common = CommonLineIds(a, b);
    ASSERT_TRUE(ValidCommonLines(a, b, common));
    if (!SharesAUniqueLine(a, b)) {
      ASSERT_EQ(common.size(), LcsLength(a, b));
    }
  }
}

// One unit repeated many times against its edited copy, and long random texts past the
// search's cost limit: the pairs stay true and in order, and cover what the texts share.
TEST(LineMatchingTest, LargeRepeatedTextsStayCorrect) {
  std::mt19937 random(7);
  std::vector<int> unit = Random(random, 500, 60), a, b;
  for (int copy = 0; copy < 120; ++copy) {
    a.insert(a.end(), unit.begin(), unit.end());
    for (size_t i = 0; i < unit.size(); ++i) {
      if (random() % 4 == 0) b.push_back(1000 + static_cast<int>(random() % 30));
      if (random() % 5 != 0) b.push_back(unit[i]);
    }
  }
  auto common = CommonLineIds(a, b);
  EXPECT_TRUE(ValidCommonLines(a, b, common));
  EXPECT_GT(common.size(), b.size() * 7 / 10);
  std::vector<int> x = Random(random, 60000, 3), y = Random(random, 60000, 3);
  common = CommonLineIds(x, y);
  EXPECT_TRUE(ValidCommonLines(x, y, common));
  EXPECT_GT(common.size(), x.size() / 2);
}

TEST(LineMatchingTest, ValidityCheckCatchesWrongPairs) {
  std::vector<int> a{1, 2, 3}, b{1, 3, 2};
  EXPECT_TRUE(ValidCommonLines(a, b, {{0, 0}, {1, 2}}));
  EXPECT_FALSE(ValidCommonLines(a, b, {{1, 2}, {2, 1}}));  // not increasing
  EXPECT_FALSE(ValidCommonLines(a, b, {{0, 0}, {1, 1}}));  // unequal lines
  EXPECT_FALSE(ValidCommonLines(a, b, {{0, 0}, {0, 1}}));  // a line twice
  EXPECT_FALSE(ValidCommonLines(a, b, {{3, 0}}));          // past the end
}

}  // namespace
}  // namespace korva
