// Where the passes stop reading a text: the notes after the closing END's full stop and the
// tail after the first run of Ctrl-Z, found as the token guard's lexer reads the text; the
// streamed first pass cuts it exactly where the text in memory is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formatter/engine.h"
#include "formatter/text_tail.h"
#include "support/block_reader.h"
#include "support/builtin_words.h"
#include "support/golden.h"

namespace korva {
namespace {

const std::string kZ = "\x1a";

struct PartsCase {
  const char* what;
  std::string program, notes, tail;
};

const PartsCase kCases[] = {
    {"notes after END.", "begin x:=1 end.", "\r\nsome text\r\n", ""},
    {"notes begin right after the full stop", "end.", "x", ""},
    {"an apostrophe and braces in the notes", "program p; begin end.", " {it's (* 'x\r\n", ""},
    {"blanks and line breaks between END and its full stop", "begin end \r\n\t.", "\r\nnote", ""},
    {"the first END. counts", "unit a; begin end.", "\r\nunit b; begin end.\r\n", ""},
    {"notes, then a tail", "begin end.", "\r\nnote\r\n" + kZ, "tail"},
    {"notes up to several Ctrl-Z at the end", "begin end.", "\r\nnote" + kZ + kZ, ""},
    {"only blanks, tabs and line breaks after END.", "begin end. \t\r\n\r\n\n", "", ""},
    {"only blanks and Ctrl-Z after END.", "begin end.\r\n" + kZ + kZ, "", ""},
    {"notes after the first Ctrl-Z are a tail", "begin end.\r\n" + kZ, "", "note"},
    {"END. in a comment", "{ end. } (* end. *) // end.\r\nx; more text", "", ""},
    {"END. in a literal and a directive", "x := 'end.'; {$define end.} y", "", ""},
    {"a comment between END and the full stop", "begin end {c}. notes", "", ""},
    {"a directive between END and the full stop", "begin end {$I x}. notes", "", ""},
    {"END followed by ..", "a[end..b] text", "", ""},
    {"END followed by .)", "a(.end.) text", "", ""},
    {"an escaped identifier", "&end. text", "", ""},
    {"an assembler label", "asm jmp @end. x", "", ""},
    {"an identifier that ends in END", "Item2End. x; theend. y", "", ""},
    {"the END of an ASM block", "asm mov ax,1 end.", "\r\nnotes", ""},
    {"a unit without END.", "unit u;\r\ninterface\r\nimplementation\r\n", "", ""},
    {"END. after an open literal's line", "x := 'it\r\nend.", " notes", ""},
    {"no text", "", "", ""},
};

std::string Whole(const PartsCase& c) {
  return c.program + c.notes + (c.tail.empty() ? "" : kZ + c.tail);
}

TEST(TextPartsTest, SplitTextCutsAtTheClosingEndAndTheTail) {
  for (const PartsCase& c : kCases) {
    const std::string text = Whole(c);
    TextParts parts = SplitText(text);
    EXPECT_EQ(parts.program, c.program) << c.what;
    EXPECT_EQ(parts.notes, c.notes) << c.what;
    EXPECT_EQ(parts.tail, c.tail) << c.what;
  }
}

// A text above the in-memory bound is cut as it is read: the same cuts, also after a comment
// longer than the blocks it is read in.
TEST(TextPartsTest, TheCutsOfAReadTextAreSplitTextsCuts) {
  const std::string long_comment = "{" + std::string(200000, 'c') + "}\r\n";
  for (const PartsCase& c : kCases) {
    for (const std::string& prefix : {std::string(), long_comment}) {
      const std::string text = prefix + Whole(c);
      TextParts parts = SplitText(text);
      test::BlockReader source(text, 5);
      TextCuts cuts;
      ASSERT_EQ(FindCuts(source, &cuts), 0);
      auto offset = [&](std::string_view part) { return part.data() - text.data(); };
      EXPECT_EQ(cuts.program, static_cast<int64_t>(parts.program.size())) << c.what;
      EXPECT_EQ(std::string_view(text).substr(cuts.program, cuts.notes_end - cuts.program),
                parts.notes)
          << c.what;
      EXPECT_EQ(std::string_view(text).substr(cuts.tail), parts.tail) << c.what;
      if (!parts.tail.empty()) {
        EXPECT_EQ(cuts.tail, offset(parts.tail)) << c.what;
      }
      EXPECT_EQ(cuts.size, static_cast<int64_t>(text.size())) << c.what;
    }
  }
}

// The in-place run reads the file through the streamed cut, the server the text in memory:
// both give the same bytes, also where the closing END lies beyond the first blocks.
TEST(TextPartsTest, TheStreamedRunCutsAsTheTextInMemoryIsCut) {
  const FormatOptions options = test::WithBuiltinWords({});
  const std::string long_code = "begin\r\n" + std::string(70000, ' ') + "x:=1;\r\n";
  for (const PartsCase& c : kCases) {
    for (const std::string& prefix : {std::string(), long_code}) {
      std::string text = prefix + Whole(c);
      EXPECT_EQ(test::FirstDifference(FormatText(text, options), test::FormatWithKorva(text, {})),
                "")
          << c.what << (prefix.empty() ? "" : ", after a long line");
      // A text above the in-memory bound: its notes and tail stream from the source.
      SetInMemoryBoundForTesting(0);
      std::string streamed = test::FormatWithKorva(text, {});
      SetInMemoryBoundForTesting(-1);
      EXPECT_EQ(test::FirstDifference(FormatText(text, options), streamed), "")
          << c.what << ", streamed" << (prefix.empty() ? "" : ", after a long line");
    }
  }
}

}  // namespace
}  // namespace korva
