// The token guard through the whole program: a pass that damages the text (a test seam
// drops a character) is caught before anything is written, wherever the text would go.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formatter/char_io.h"
#include "frontend/korva.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

const std::string kDamaged = "program a;\r\nbegin\r\n  x := 1; y := 2\r\nend.\r\n";
const std::string kSound = "program b;\r\nbegin\r\nend.\r\n";
// The seam drops the "2" of line 3, the only one of both texts.
const std::string kRefusal = "(3): Tokens would change; nothing written\r\n";

class TokenGuardRunTest : public test::RunTest {
 protected:
  // Pass `pass` drops the "2" of the damaged text.
  void DamageFirstPass(uint8_t pass = 1) { TestPassDamage = PassDamage{pass, '2', 1}; }
  void TearDown() override { TestPassDamage = PassDamage{}; }
};

TEST_F(TokenGuardRunTest, InPlaceRefusalLeavesFileAndBackupAndGoesOn) {
  dir_.WriteFile("A.PAS", kDamaged);
  dir_.WriteFile("A.BAK", "old backup");
  dir_.WriteFile("B.PAS", kSound);
  // Files go in descending order: B is formatted, then A refused.
  DamageFirstPass();
  test::RunResult run = Run({"*.PAS"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir_.ReadFile("A.PAS"), kDamaged);
  EXPECT_EQ(dir_.ReadFile("A.BAK"), "old backup");
  EXPECT_EQ(dir_.ReadFile("B.BAK"), kSound);
  EXPECT_NE(run.after_banner.find(
                "B.PAS\r\n  (from 25 Bytes to 27 Bytes in 0.0 seconds)\r\nA.PAS\r\n\r\nA.PAS" +
                kRefusal + "  (from 43 Bytes to 43 Bytes in 0.0 seconds)"),
            std::string::npos)
      << run.after_banner;
}

TEST_F(TokenGuardRunTest, CheckAndDiffReportTheRefusalInsteadOfAChange) {
  dir_.WriteFile("A.PAS", kDamaged);
  for (const char* mode : {"--check", "--diff"}) {
    DamageFirstPass();
    test::RunResult run = Run({mode, "A.PAS"});
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_EQ(run.after_banner, "\r\n\r\nA.PAS" + kRefusal) << mode;
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"A.PAS"}) << mode;
  }
}

TEST_F(TokenGuardRunTest, RecursiveRefusalNamesTheFileBelowTheStart) {
  dir_.MakeDir("SRC");
  dir_.MakeDir("SRC/sub");
  dir_.WriteFile("SRC/sub/A.PAS", kDamaged);
  dir_.WriteFile("SRC/B.PAS", kSound);
  DamageFirstPass();
  test::RunResult run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir_.ReadFile("SRC/sub/A.PAS"), kDamaged);
  EXPECT_FALSE(dir_.Exists("SRC/sub/A.BAK"));
  EXPECT_EQ(dir_.ReadFile("SRC/B.BAK"), kSound);
  EXPECT_NE(run.after_banner.find("sub/A.PAS" + kRefusal), std::string::npos) << run.after_banner;
}

TEST_F(TokenGuardRunTest, WrapPassDamageIsCaughtToo) {
  dir_.WriteFile("A.PAS", kDamaged);
  DamageFirstPass(2);
  test::RunResult run = Run({"-s:60", "--check", "A.PAS"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.after_banner.find(kRefusal), std::string::npos) << run.after_banner;
}

// A literal that its line ends before its closing quote runs on in the formatter, which then
// reads its later lines otherwise: the refusal names the line where it opened.
TEST_F(TokenGuardRunTest, ARefusalNamesTheLiteralLeftOpenAsItsCause) {
  const std::string text =
      "begin\r\n  writeln(': can't open ', x);\r\n  s := 'writeln';\r\nend.\r\n";
  const std::string refusal =
      "A.PAS(3): Tokens would change; nothing written (a string literal opened on line 2 does "
      "not close on its line)\r\n";
  dir_.WriteFile("A.PAS", text);
  for (const char* mode : {"", "--check", "--diff"}) {
    test::RunResult run = Run(*mode == '\0' ? Args{"A.PAS"} : Args{mode, "A.PAS"});
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_NE(run.after_banner.find(refusal), std::string::npos) << mode << run.after_banner;
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"A.PAS"}) << mode;
  }
}

// The text is named "stdin", or as --stdin-name names it.
TEST(TokenGuardFilterTest, StdinWritesNothingAndFails) {
  const std::pair<Args, std::string> cases[] = {
      {{"--stdin"}, "stdin"}, {{"--stdin", "--stdin-name=src/a b.pas"}, "src/a b.pas"}};
  for (const auto& [args, name] : cases) {
    TestPassDamage = PassDamage{1, '2', 1};
    std::istringstream in(kDamaged);
    std::ostringstream out, err;
    test::FaultyDisk disk;
    int status = RunKorva(args, in, out, err, disk);
    TestPassDamage = PassDamage{};
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("\r\n" + name + kRefusal), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace korva
