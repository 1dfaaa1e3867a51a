// Regions left alone on the paths that the golden tests do not take: a text that streams
// through private files, a marker that two blocks of a streamed read share, and a file that
// differs from its formatted text only inside a region.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/engine.h"
#include "formatter/kept_regions.h"
#include "support/golden.h"
#include "support/korva_run.h"

namespace korva::test {
namespace {

TEST(KeptRegionsTest, AStreamedTextKeepsItsRegionsAsOneInMemory) {
  SetInMemoryBoundForTesting(0);
  int cases = 0;
  for (const GoldenCase& c : LoadGoldenCases(KORVA_TESTDATA_DIR)) {
    if (!c.name.starts_with("kept_region")) continue;
    SCOPED_TRACE(c.name);
    ++cases;
    EXPECT_EQ(FirstDifference(c.golden, FormatWithKorva(c.input, c.options)), "");
  }
  SetInMemoryBoundForTesting(-1);
  EXPECT_GT(cases, 0);
}

// Regions are found and put back a block at a time: comments and literals longer than a
// block inside, before and after them, a marker's words inside a long comment, a region that
// runs to the end and one before a tail give what a text in memory gives.
TEST(KeptRegionsTest, LongPiecesAroundRegionsStreamAsInMemory) {
  const std::string comment = "{" + std::string(200000, 'c') + "}";
  std::vector<std::string> texts = {
      "begin\r\n{ korva: off }\r\n" + comment + "x  :=  1;\r\n{ korva: on }\r\ny  :=  2\r\nend.",
      "begin\r\n{" + std::string(100000, 'c') + " korva: off }\r\n x  :=  1\r\nend.",
      "begin\r\n(* korva: off *)\r\n  s:='" + std::string(150000, 'a') + "';\r\n  x  :=  1\r\nend.",
      comment + "begin\r\n// korva: off\r\nx  :=  1;\r\n{ korva: on } y  :=  2;\r\n{ korva: off }" +
          "z:=3;\r\nend.\x1a tail",
  };
  for (const std::string& text : texts)
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-s:40"}}) {
      std::string in_memory = FormatWithKorva(text, options);
      SetInMemoryBoundForTesting(0);
      std::string streamed = FormatWithKorva(text, options);
      SetInMemoryBoundForTesting(-1);
      EXPECT_EQ(FirstDifference(in_memory, streamed), "") << text.substr(0, 40);
    }
}

TEST(KeptRegionsTest, AMarkerIsFoundWhereverTheBlocksOfAReadMeet) {
  const std::string text = "begin\r\n{ KORVA: off }\r\nx  :=  1\r\nend.";
  for (size_t cut = 0; cut <= text.size(); ++cut)
    for (size_t second = cut; second <= text.size(); ++second) {
      RegionMarkerScan scan;
      scan.Feed(std::string_view(text).substr(0, cut));
      scan.Feed(std::string_view(text).substr(cut, second - cut));
      scan.Feed(std::string_view(text).substr(second));
      EXPECT_TRUE(scan.found()) << cut << " " << second;
    }
  RegionMarkerScan none;
  for (char c : std::string("korva korva:")) {
    EXPECT_FALSE(none.found());
    none.Feed(std::string_view(&c, 1));
  }
  EXPECT_TRUE(none.found());
}

// Such a file is formatted already: no backup, no rewrite, and --check finds nothing.
class KeptRegionsRunTest : public RunTest {};

TEST_F(KeptRegionsRunTest, AFileThatDiffersOnlyInARegionIsLeftUntouched) {
  const std::string text =
      "Begin\r\n  a := 1;\r\n  { korva: off }\r\nb  :=  2;   \r\n{ korva: on }\r\n  c := 3\r\n"
      "End.\r\n\x1a\x1a";
  dir_.WriteFile("T.PAS", text);
  EXPECT_EQ(Run({"T.PAS"}).status, 0);
  EXPECT_EQ(Run({"--check", "T.PAS"}).status, 0);
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"T.PAS"});
  EXPECT_EQ(dir_.ReadFile("T.PAS"), text);
}

}  // namespace
}  // namespace korva::test
