#include "diff/unified_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/patch_tool.h"

namespace korva {
namespace {

// Lines "1" to "n", each ended by `end`.
std::string Numbered(int n, const std::string& end = "\n") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + end;
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(UnifiedDiffTest, EqualTextsGiveNoDiff) {
  EXPECT_EQ(UnifiedDiff("", "", "X"), "");
  EXPECT_EQ(UnifiedDiff("a\r\n", "a\r\n", "X"), "");
}

TEST(UnifiedDiffTest, ChangesFarApartGetHunksWithThreeLinesOfContext) {
  std::string old_text = Numbered(20);
  std::string new_text = Replace(Replace(old_text, "\n2\n", "\ntwo\n"), "\n18\n", "\n18b\n");
  EXPECT_EQ(UnifiedDiff(old_text, new_text, "N.PAS"),
            "--- N.PAS\n+++ N.PAS\n"
            "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
            "@@ -15,6 +15,6 @@\n 15\n 16\n 17\n-18\n+18b\n 19\n 20\n");
}

TEST(UnifiedDiffTest, ChangesSixLinesApartShareOneHunkAndSevenDoNot) {
  std::string old_text = Numbered(20);
  std::string six = Replace(Replace(old_text, "\n5\n", "\nx\n"), "\n12\n", "\ny\n");
  std::string seven = Replace(Replace(old_text, "\n5\n", "\nx\n"), "\n13\n", "\ny\n");
  std::string one_hunk = UnifiedDiff(old_text, six, "N");
  EXPECT_TRUE(one_hunk.starts_with("--- N\n+++ N\n@@ -2,14 +2,14 @@\n")) << one_hunk;
  EXPECT_EQ(one_hunk.find("\n@@", 14), std::string::npos) << one_hunk;
  std::string two_hunks = UnifiedDiff(old_text, seven, "N");
  EXPECT_NE(two_hunks.find("@@ -2,7 +2,7 @@\n"), std::string::npos) << two_hunks;
  EXPECT_NE(two_hunks.find("@@ -10,7 +10,7 @@\n"), std::string::npos) << two_hunks;
}

// Each hunk's numbers are counted from the start of the text, the sides apart by what the
// hunks before added and deleted, at any distance.
TEST(UnifiedDiffTest, HunksFarDownCountTheLinesOfEachSide) {
  std::string old_text = Numbered(300000);
  std::string new_text = Replace(old_text, "\n10\n", "\n10\na\nb\nc\n");
  new_text = Replace(new_text, "\n150000\n150001\n", "\n");
  new_text = Replace(new_text, "\n299990\n", "\nx\n");
  std::string diff = UnifiedDiff(old_text, new_text, "N");
  std::vector<std::string> headers;
  for (size_t at = 0, end; at < diff.size(); at = end + 1) {
    end = diff.find('\n', at);
    if (diff.compare(at, 2, "@@") == 0) headers.push_back(diff.substr(at, end - at));
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"@@ -8,6 +8,9 @@", "@@ -149997,8 +150000,6 @@",
                                               "@@ -299987,7 +299988,7 @@"}));
}

TEST(UnifiedDiffTest, EmptySidesAndMissingLineEndsAreMarked) {
  EXPECT_EQ(UnifiedDiff("", "a\r\n", "E"), "--- E\n+++ E\n@@ -0,0 +1 @@\n+a\r\n");
  EXPECT_EQ(UnifiedDiff("a\nb", "", "E"),
            "--- E\n+++ E\n@@ -1,2 +0,0 @@\n-a\n-b\n\\ No newline at end of file\n");
  EXPECT_EQ(UnifiedDiff("a\n", "a", "E"),
            "--- E\n+++ E\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n");
}

TEST(UnifiedDiffTest, EachChangeDeletesBeforeItAdds) {
  EXPECT_EQ(UnifiedDiff("a\nb\nc\n", "a\r\nb\r\nc\r\n", "L"),
            "--- L\n+++ L\n@@ -1,3 +1,3 @@\n-a\n-b\n-c\n+a\r\n+b\r\n+c\r\n");
  EXPECT_EQ(UnifiedDiff("x\na\ny\nb\n", "a\nz\nb\nw\n", "L"),
            "--- L\n+++ L\n@@ -1,4 +1,4 @@\n-x\n a\n-y\n+z\n b\n+w\n");
}

// Texts of the kinds Korva reads and writes; patch must turn each into each.
TEST(UnifiedDiffTest, PatchAppliesEveryDiffExactly) {
  const std::string texts[] = {
      "",
      Numbered(12, "\r\n"),
      Numbered(12, "\r\n") + "\x1a\x1a",
      Numbered(12, "\r\n") + "13",
      Replace(Numbered(12, "\r\n"), "7\r\n", "seven\r\n\r\n  \r\n") + "\x1a",
      Numbered(12, "\r"),
      Numbered(12, "\n"),
      "\x1a",
      "a\r\n\r\n\r\n",
  };
  for (const std::string& from : texts) {
    for (const std::string& to : texts) {
      if (from == to) continue;
      SCOPED_TRACE(testing::PrintToString(from) + " to " + testing::PrintToString(to));
      EXPECT_EQ(test::ApplyPatch("F.PAS", from, UnifiedDiff(from, to, "F.PAS")), to);
    }
  }
}

bool Replays(const std::string& old_text, const std::string& diff, const std::string& expected) {
  DiffReplay replay(old_text, expected);
  // Fed in two pieces cut mid-line, as the diff is written.
  replay.Feed(std::string_view(diff).substr(0, diff.size() / 2));
  replay.Feed(std::string_view(diff).substr(diff.size() / 2));
  return replay.Matches();
}

// The check a diff passes before it is shown: applied as patch(1) applies it, it must give
// the formatted text; a diff with a wrong line, count or place is caught.
TEST(UnifiedDiffTest, ReplayAcceptsOnlyADiffThatRebuildsTheText) {
  const std::string old_text = "a\nb\nc\n", expected = "a\nB\nc\n";
  const std::string head = "--- N\n+++ N\n";
  struct Case {
    std::string diff;
    bool matches;
  } cases[] = {
      {head + "@@ -2 +2 @@\n-b\n+B\n", true},
      {head + "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n", true},
      {head + "@@ -2 +2 @@\n-c\n+B\n", false},      // removes a line it does not name
      {head + "@@ -1 +1 @@\n-a\n+B\n", false},      // the wrong place
      {head + "@@ -2 +2 @@\n-b\n+B\n+x\n", false},  // more lines than counted
      {head + "@@ -2,0 +3 @@\n+B\n", false},        // gives another text
      {head + "@@ -2 +2 @@\n-b\n+B", false},        // cut short
      {head + "@@ -2 +2 @@\n-b\n+B\n\\ No newline at end of file\n", false},
      {"@@ -2 +2 @@\n-b\n+B\n", false},                              // no headers
      {head + "@@ -3 +3 @@\n-c\n+c\n@@ -2 +2 @@\n-b\n+B\n", false},  // out of order
  };
  for (const Case& c : cases) EXPECT_EQ(Replays(old_text, c.diff, expected), c.matches) << c.diff;
  EXPECT_TRUE(
      Replays("a", "--- N\n+++ N\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n", "a\n"));
  EXPECT_FALSE(
      Replays("a\n", "--- N\n+++ N\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n", "a\n"));
}

}  // namespace
}  // namespace korva
