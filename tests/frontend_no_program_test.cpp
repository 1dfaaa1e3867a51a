// A text that holds a NUL byte before any Ctrl-Z (a binary file under a source name) is no
// program: in every mode, in memory and streamed, it is left as it was, named with its
// message, and the run goes on to end with the failure status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "frontend/korva.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

const std::string kBinary = std::string(
    "begin x:=1;\r\n\x7f"
    "ELF\0\0\x01 y:=2 end.\r\n",
    29);
const std::string kMessage = "\r\nText holds a NUL byte, no program; left as it was\r\n";

class NoProgramTest : public test::RunTest, public testing::WithParamInterface<int64_t> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetInMemoryBoundForTesting(GetParam());
  }
  void TearDown() override { SetInMemoryBoundForTesting(-1); }
};

TEST_P(NoProgramTest, EveryModeLeavesItAsItWasAndGoesOn) {
  dir_.WriteFile("A.PAS", kBinary);
  dir_.WriteFile("B.PAS", test::kSource);
  test::RunResult run = Run({"*"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(dir_.ReadFile("A.PAS"), kBinary);
  EXPECT_FALSE(dir_.Exists("A.BAK"));
  EXPECT_EQ(dir_.ReadFile("B.PAS"), test::FormattedText(test::kSource));
  std::string stats = test::StatsLine(kBinary.size(), kBinary.size());
  EXPECT_NE(run.after_banner.find("\r\nA.PAS\r\n" + kMessage + stats), std::string::npos)
      << run.after_banner;
  for (const char* mode : {"--check", "--diff"}) {
    run = Run({mode, "A"});
    EXPECT_EQ(run.status, kExitFailure) << mode;
    EXPECT_EQ(run.after_banner, "\r\nA.PAS\r\n" + kMessage) << mode;
  }
  std::istringstream in(kBinary);
  std::ostringstream out, err;
  test::FaultyDisk disk;
  EXPECT_EQ(RunKorva({"--stdin"}, in, out, err, disk), kExitFailure);
  EXPECT_EQ(out.str(), kBinary);
  EXPECT_EQ(err.str(), kMessage);
}

// What follows the first Ctrl-Z is no program text, and may hold anything (DOS editors pad
// files with NULs after it).
TEST_P(NoProgramTest, ANulAfterTheCtrlZIsKeptLikeAnyTail) {
  std::string padded = test::kSource + "\x1a" + std::string(64, '\0');
  dir_.WriteFile("A.PAS", padded);
  EXPECT_EQ(Run({"A"}).status, kExitSuccess);
  std::string formatted = test::FormattedText(test::kSource);
  if (!formatted.ends_with('\x1a')) formatted += '\x1a';
  EXPECT_EQ(dir_.ReadFile("A.PAS"), formatted + std::string(64, '\0'));
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndStreamed, NoProgramTest, testing::Values(-1, 0));

}  // namespace
}  // namespace korva
