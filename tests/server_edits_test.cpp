// Formatting answers: edits that give exactly the formatted text, and for a range only the
// changes on its lines.
#include <gtest/gtest.h>

#include "server/range_cut.h"
#include "server/text_edits.h"
#include "support/lsp_edits.h"

namespace korva::lsp {
namespace {

using test::ApplyEdits;

TEST(FormattingEdits, GiveTheNewTextWithOneEditPerChangedStretch) {
  const struct {
    std::string old_text, new_text;
    size_t edit_count;
  } cases[] = {
      {"a\nb\nc\nd\n", "a\nB\nc\nD\n", 2},
      {"a\r\nb\r\n", "a\r\n  b\r\n", 1},
      {"a\nb", "a\nb\n", 1},          // a last line gains its line end
      {"a\nb\n", "a\nx\ny\nb\n", 1},  // an insertion
      {"x \xC3\xA4\ny\n", "x \xC3\xA4\n  y\n", 1},
      {"", "new\n", 1},
      {"same\n", "same\n", 0},
  };
  for (PositionEncoding encoding : {PositionEncoding::kUtf8, PositionEncoding::kUtf16}) {
    for (const auto& c : cases) {
      nlohmann::json edits = FormattingEdits(c.old_text, c.new_text, std::nullopt, encoding);
      EXPECT_EQ(edits.size(), c.edit_count) << c.old_text;
      EXPECT_EQ(ApplyEdits(c.old_text, edits, encoding), c.new_text) << c.old_text;
    }
  }
}

// Lines 0..5 of a text; the formatter re-indents 1..4 and upper-cases line 5.
constexpr const char* kOld = "begin\nx;\ny;\nz;\nw;\nend.\n";
constexpr const char* kNew = "begin\n  x;\n  y;\n  z;\n  w;\nEND.\n";

TEST(RangeCut, AReindentedHunkIsCutAtTheRangesEdges) {
  const struct {
    LineRange range;
    const char* expected;
  } cases[] = {
      {{2, 3}, "begin\nx;\n  y;\n  z;\nw;\nend.\n"},
      {{0, 0}, kOld},
      {{4, 5}, "begin\nx;\ny;\nz;\n  w;\nEND.\n"},
      {{0, 9}, kNew},
  };
  for (const auto& c : cases) {
    nlohmann::json edits = FormattingEdits(kOld, kNew, c.range, PositionEncoding::kUtf16);
    EXPECT_EQ(ApplyEdits(kOld, edits, PositionEncoding::kUtf16), c.expected)
        << c.range.first << "-" << c.range.last;
  }
}

TEST(RangeCut, AHunkWhoseLinesDoNotPairOffIsLeftOutRatherThanCut) {
  // Line 0 is split in two: cutting it at a range that starts on line 1 would repeat "b;".
  const char* old_text = "a; b;\nc;\n";
  const char* new_text = "a;\nb;\n  c;\n";
  nlohmann::json edits =
      FormattingEdits(old_text, new_text, LineRange{1, 1}, PositionEncoding::kUtf16);
  EXPECT_EQ(ApplyEdits(old_text, edits, PositionEncoding::kUtf16), old_text);
  // Taken whole, the same hunk is fine.
  edits = FormattingEdits(old_text, new_text, LineRange{0, 1}, PositionEncoding::kUtf16);
  EXPECT_EQ(ApplyEdits(old_text, edits, PositionEncoding::kUtf16), new_text);
}

TEST(RangeCut, InsertionsBelongToTheRangeOnlyBetweenItsLines) {
  std::vector<std::string_view> old_lines{"a\n", "b\n", "c\n"};
  std::vector<std::string_view> new_lines{"a\n", "b\n", "x\n", "c\n"};
  std::vector<Hunk> hunks{{2, 2, 2, 3}};  // "x" before old line 2
  EXPECT_EQ(CutToRange(hunks, {1, 2}, old_lines, new_lines).size(), 1u);
  EXPECT_TRUE(CutToRange(hunks, {0, 1}, old_lines, new_lines).empty());
  EXPECT_TRUE(CutToRange(hunks, {2, 2}, old_lines, new_lines).empty());
}

}  // namespace
}  // namespace korva::lsp
