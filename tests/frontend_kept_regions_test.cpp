// Regions left alone on the paths that the golden tests do not take: a text that streams
// through private files, a marker that two blocks of a streamed read share, and a file that
// differs from its formatted text only inside a region.
#include <gtest/gtest.h>

#include <string>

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
