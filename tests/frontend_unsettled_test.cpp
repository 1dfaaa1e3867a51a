// A text that does not settle within the bound of runs is left as it was in every mode,
// reported after its name, and the run goes on to end with the failure status. With a bound
// of two runs, a text whose first result still moves stands for one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formatter/fixed_point.h"
#include "frontend/korva.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

// With -s:42 its first result cuts a continuation line that the next run measures again.
const std::string kMoving =
    "begin\nfor i := 1 to 99 do a[i] := a[i - 1] * 1.0000001 + b[i + 1] * 9.9999999;\nend.\n";
const std::string kWidth = "-s:42";
const std::string kMessage = "\r\nFormatting does not settle, text left as it was\r\n";

FormatOptions Width42() {
  FormatOptions options;
  options.LineLength = 42;
  return options;
}

class UnsettledTest : public test::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetRunBoundForTesting(2);
  }
  void TearDown() override { SetRunBoundForTesting(0); }
};

TEST_F(UnsettledTest, InPlaceTheFileStaysAsItWasAndTheRunGoesOn) {
  dir_.WriteFile("A.PAS", kMoving);
  dir_.WriteFile("B.PAS", test::kSource);
  test::RunResult run = Run({"*", kWidth});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(dir_.ReadFile("A.PAS"), kMoving);
  EXPECT_FALSE(dir_.Exists("A.BAK"));
  EXPECT_EQ(dir_.ReadFile("B.PAS"), test::FormattedText(test::kSource, Width42()));
  // B first (descending names), then A with the message after its name.
  EXPECT_NE(run.after_banner.find("A.PAS\r\n" + kMessage), std::string::npos) << run.after_banner;
}

TEST_F(UnsettledTest, CheckNamesTheFileWithTheMessage) {
  dir_.WriteFile("A.PAS", kMoving);
  test::RunResult run = Run({"--check", "A", kWidth});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nA.PAS\r\n" + kMessage);
  EXPECT_EQ(dir_.ReadFile("A.PAS"), kMoving);
}

TEST_F(UnsettledTest, StdinWritesTheTextAsItCame) {
  std::istringstream in(kMoving);
  std::ostringstream out, err;
  test::FaultyDisk disk;
  EXPECT_EQ(RunKorva({"--stdin", kWidth}, in, out, err, disk), kExitFailure);
  EXPECT_EQ(out.str(), kMoving);
  EXPECT_EQ(err.str(), kMessage);
}

}  // namespace
}  // namespace korva
