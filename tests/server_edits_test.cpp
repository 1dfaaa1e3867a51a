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
      nlohmann::json edits =
          FormattingEdits(c.old_text, c.new_text, std::nullopt, encoding).value();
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
    nlohmann::json edits = FormattingEdits(kOld, kNew, c.range, PositionEncoding::kUtf16).value();
    EXPECT_EQ(ApplyEdits(kOld, edits, PositionEncoding::kUtf16), c.expected)
        << c.range.first << "-" << c.range.last;
  }
}

// A hunk is cut where the range's text begins and ends in the new lines, whatever lines are
// split elsewhere in it; only a new line holding text from both sides of an edge keeps the
// hunk out.
TEST(RangeCut, AHunkIsCutWhereTheRangesTextFallsInTheNewLines) {
  const struct {
    const char *old_text, *new_text;
    LineRange range;
    const char* expected;
  } cases[] = {
      // line 0 split in two, line 1 re-indented: the range takes its line's change alone
      {"a; b;\nc;\n", "a;\nb;\n  c;\n", {1, 1}, "a; b;\n  c;\n"},
      {"a; b;\nc;\n", "a;\nb;\n  c;\n", {0, 0}, "a;\nb;\nc;\n"},
      // a split after the range does not drop the range's change
      {"x;\ny;\nif a then begin\n",
       "  x;\n  y;\n  if a then\n  begin\n",
       {0, 1},
       "  x;\n  y;\nif a then begin\n"},
      // blank lines at the edge stay as they are
      {"x;\n\ny;\n", "  x;\n\n  y;\n", {1, 2}, "x;\n\n  y;\n"},
      // two lines joined across the edge: left out
      {"a;\nb;\n", "a; b;\n", {0, 0}, "a;\nb;\n"},
      // a line split after the range, in a change that spans the whole text
      {"program a;\nbegin\nx:=1;\ny:=2;\nif a then begin\nz:=3; end;\nend.\n",
       "Program a;\nBegin\n  X := 1;\n  Y := 2;\n  If a Then Begin\n    z := 3;\n  End;\nEnd.\n",
       {2, 3},
       "program a;\nbegin\n  X := 1;\n  Y := 2;\nif a then begin\nz:=3; end;\nend.\n"},
      // a joined edge moves inward: the rest of the range still changes
      {"a;\nb;\nc;\n", "a; b;\n  c;\n", {1, 2}, "a;\nb;\n  c;\n"},
  };
  for (const auto& c : cases) {
    nlohmann::json edits =
        FormattingEdits(c.old_text, c.new_text, c.range, PositionEncoding::kUtf16).value();
    EXPECT_EQ(ApplyEdits(c.old_text, edits, PositionEncoding::kUtf16), c.expected) << c.old_text;
  }
}

// The server's own applier, which checks every answer before it is sent.
TEST(FormattingEdits, TheCheckingApplierRefusesEditsThatOverlapOrNameNoPlace) {
  using E = std::vector<TextEdit>;
  const std::string text = "ab\ncd\n";
  auto applied = [&](const E& edits) {
    return AppliedEdits(text, edits, PositionEncoding::kUtf16);
  };
  EXPECT_EQ(applied(E{{{0, 1}, {1, 1}, "X"}, {{1, 2}, {1, 2}, "Y"}}).value(), "aXdY\n");
  EXPECT_FALSE(applied(E{{{0, 1}, {1, 1}, "X"}, {{1, 0}, {1, 2}, "Y"}}));  // overlap
  EXPECT_FALSE(applied(E{{{1, 0}, {1, 1}, "X"}, {{0, 0}, {0, 1}, "Y"}}));  // out of order
  EXPECT_FALSE(applied(E{{{0, 1}, {0, 0}, "X"}}));                         // ends before it starts
  EXPECT_FALSE(applied(E{{{0, 5}, {0, 5}, "X"}}));                         // past the line
  EXPECT_FALSE(applied(E{{{7, 0}, {7, 0}, "X"}}));                         // past the text
}

// No edit begins or ends between a CR and its LF, in the old text or the new: a client may
// take the lone CR for a line break.
TEST(FormattingEdits, NoEditCutsALineEndInTwo) {
  const struct {
    const char *old_text, *new_text;
  } cases[] = {
      {"a\r\nb\n", "a\r\nb\r\n"},
      {"a\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n", "a\r\nb\n"},
      {"a\r\nb\n", "a\nb\n"},
  };
  for (const auto& c : cases) {
    nlohmann::json edits =
        FormattingEdits(c.old_text, c.new_text, std::nullopt, PositionEncoding::kUtf16).value();
    EXPECT_EQ(ApplyEdits(c.old_text, edits, PositionEncoding::kUtf16), c.new_text);
    LineIndex index(c.old_text);
    std::string_view old_text = c.old_text;
    for (const nlohmann::json& edit : edits) {
      std::string new_text = edit.at("newText");
      auto offset = [&](const nlohmann::json& at) {
        return index.OffsetOf({at.at("line"), at.at("character")}, PositionEncoding::kUtf16);
      };
      size_t begin = offset(edit.at("range").at("start")), end = offset(edit.at("range").at("end"));
      // The CR before the edit and the first new character, the last new character and
      // the LF after it, the CR and LF of the old text at either place.
      bool cr_before = old_text.substr(0, begin).ends_with('\r');
      EXPECT_FALSE(cr_before && old_text.substr(begin).starts_with('\n')) << edits.dump();
      EXPECT_FALSE(cr_before && new_text.starts_with('\n')) << edits.dump();
      EXPECT_FALSE(new_text.ends_with('\r') && old_text.substr(end).starts_with('\n'));
      EXPECT_FALSE(old_text.substr(0, end).ends_with('\r') &&
                   old_text.substr(end).starts_with('\n'));
    }
  }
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
