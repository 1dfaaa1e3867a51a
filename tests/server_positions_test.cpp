// Positions count lines at LF, CR LF and lone CR, and characters in the client's encoding.
#include <gtest/gtest.h>

#include "server/documents.h"
#include "server/positions.h"

namespace korva::lsp {
namespace {

using enum PositionEncoding;

struct PositionCase {
  const char* text;
  size_t offset;
  PositionEncoding encoding;
  Position position;
};

TEST(Positions, OffsetsAndPositionsAgreeInBothEncodings) {
  // "ä" is two bytes and one UTF-16 unit; "𝄞" four bytes and two units.
  const PositionCase cases[] = {
      {"ab\ncd", 4, kUtf8, {1, 1}},
      {"ab\r\ncd", 5, kUtf16, {1, 1}},
      {"ab\rcd", 4, kUtf16, {1, 1}},
      {"{ \xC3\xA4 } x", 7, kUtf8, {0, 7}},
      {"{ \xC3\xA4 } x", 7, kUtf16, {0, 6}},
      {"{\xF0\x9D\x84\x9E} x", 7, kUtf16, {0, 5}},
      {"{\xF0\x9D\x84\x9E} x", 7, kUtf8, {0, 7}},
      {"a\n", 2, kUtf16, {1, 0}},
  };
  for (const PositionCase& c : cases) {
    LineIndex index(c.text);
    Position got = index.PositionOf(c.offset, c.encoding);
    EXPECT_EQ(got.line, c.position.line) << c.text;
    EXPECT_EQ(got.character, c.position.character) << c.text;
    EXPECT_EQ(index.OffsetOf(c.position, c.encoding), c.offset) << c.text;
  }
}

TEST(Positions, PastTheLineOrTheTextStopsAtItsEnd) {
  LineIndex index("ab\r\ncd");
  EXPECT_EQ(index.OffsetOf({0, 99}, kUtf16), 2u);  // never between CR and LF
  EXPECT_EQ(index.OffsetOf({7, 0}, kUtf16), 6u);
  EXPECT_EQ(index.LineCount(), 2u);
}

TEST(Documents, IncrementalChangesCountInTheSessionsEncoding) {
  DocumentStore store;
  store.Open("u", "{ \xC3\xA4 }\nbegin end.\n");
  // In UTF-16 characters 3-4 are the blank after "ä" (in UTF-8 they would split it).
  const ChangeResult kApplied = ChangeResult::kApplied;
  ASSERT_EQ(store.Change("u", {TextChange::Range{{0, 3}, {0, 4}}, "!"}, kUtf16), kApplied);
  ASSERT_EQ(store.Change("u", {TextChange::Range{{1, 0}, {1, 5}}, "BEGIN"}, kUtf8), kApplied);
  EXPECT_EQ(*store.Find("u"), "{ \xC3\xA4!}\nBEGIN end.\n");
  // Line 2 is the empty one after the last line end; line 3 is past the text.
  ASSERT_EQ(store.Change("u", {TextChange::Range{{2, 0}, {2, 9}}, "x"}, kUtf8), kApplied);
  for (TextChange::Range range : {TextChange::Range{{3, 0}, {3, 0}}, {{0, 0}, {3, 0}}})
    EXPECT_EQ(store.Change("u", {range, "y"}, kUtf8), ChangeResult::kOutOfRange);
  EXPECT_EQ(*store.Find("u"), "{ \xC3\xA4!}\nBEGIN end.\nx");
  ASSERT_EQ(store.Change("u", {std::nullopt, "whole"}, kUtf8), kApplied);
  EXPECT_EQ(*store.Find("u"), "whole");
  EXPECT_EQ(store.Change("other", {std::nullopt, "x"}, kUtf8), ChangeResult::kNotOpen);
  store.Close("u");
  EXPECT_EQ(store.Find("u"), nullptr);
}

}  // namespace
}  // namespace korva::lsp
