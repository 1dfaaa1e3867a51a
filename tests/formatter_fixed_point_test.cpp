// One formatting is its own fixed point: texts whose first run's result still moved on a
// second run get the text that repeating the run reaches, in memory and in place, and a text
// whose first result is stable gets exactly that result.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formatter/engine.h"
#include "formatter/fixed_point.h"
#include "formatter/pass_run.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

FormatOptions Options(uint8_t line_length = 255) {
  FormatOptions options;
  options.ConvertWords = false;
  options.LineLength = line_length;
  return options;
}

struct MovingText {
  const char* cause;
  std::string input;
  FormatOptions options;
  std::string settled;  // what repeating the run reaches
};

const MovingText kMovingTexts[] = {
    {"a continuation line indented deeper than the wrap pass measured is cut again",
     "begin\nfor i := 1 to 99 do a[i] := a[i - 1] * 1.0000001 + b[i + 1] * 9.9999999;\nend.\n",
     Options(42),
     "begin\r\n  for i := 1 to 99 do a [i] := a [i -\r\n    1] * 1.0000001 + b [i + 1] *\r\n"
     "    9.9999999;\r\nend.\n"},
};

TEST(FixedPointTest, TextsThatMovedReachTheFixedPointInOneFormatting) {
  for (const MovingText& t : kMovingTexts) {
    SCOPED_TRACE(t.cause);
    std::string once = FormatOnce(t.input, t.options);
    ASSERT_NE(FormatOnce(once, t.options), once) << "the fixture no longer moves";
    Outcome result = FormatWith(t.options, t.input, LineEndForm::kDos);
    EXPECT_EQ(result.verdict, Verdict::kFormatted);
    EXPECT_EQ(result.text, t.settled);
    EXPECT_EQ(FormatOnce(result.text, t.options), result.text);
    EXPECT_EQ(FormatText(t.input, t.options), t.settled);
  }
}

// Stable first results are kept byte for byte, in both pass counts, including a text whose
// wrap pass drops one of the two final Ctrl-Z characters that the third pass writes back.
TEST(FixedPointTest, AStableFirstResultIsKeptExactly) {
  const std::string text =
      "begin\r\nwriteln('a rather long text', 12345, 'and some more text', 'still more', "
      "6789, 'end');\r\nend.\r\n";
  for (const FormatOptions& options : {Options(), Options(60), Options(40)}) {
    std::string once = FormatOnce(text, options);
    ASSERT_EQ(FormatOnce(once, options), once);
    EXPECT_EQ(FormatText(text, options), once);
  }
}

// A text above the in-memory bound streams through private files and settles the same way;
// only the file with the result stays, for the caller, open.
class FixedPointFileTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
  FaultyDisk disk_;
};

TEST_F(FixedPointFileTest, StreamedTheFileGetsTheSettledText) {
  for (const MovingText& t : kMovingTexts) {
    SCOPED_TRACE(t.cause);
    dir_.WriteFile("PROG.PAS", t.input);
    StreamedOutcome result = FormatStreamed(t.options, disk_, "PROG.PAS", "", LineEndForm::kDos);
    ASSERT_EQ(result.outcome.verdict, Verdict::kFormatted);
    EXPECT_EQ(dir_.ReadFile(result.file), t.settled);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{result.file, "PROG.PAS"}));
    // The result and the source stay open for the caller, to be read without their names.
    ASSERT_NE(result.result, nullptr);
    ASSERT_NE(result.source, nullptr);
    std::string read_back;
    ASSERT_EQ(ReadAll(*result.result, 0, &read_back), 0);
    EXPECT_EQ(read_back, t.settled);
    result.result.reset();
    result.source.reset();
    EXPECT_EQ(disk_.open_handles(), 0);
    std::remove(dir_.PathOf(result.file).c_str());
  }
}

}  // namespace
}  // namespace korva::test
