/*
 * Drives the program over one small file in a temporary directory and compares what each mode
 * leaves there or prints with the expected text. The modes share that directory, so their order
 * matters: the input is written back wherever an earlier run has rewritten the file.
 */
#include "support/every_mode.h"

#include <gtest/gtest.h>

#include "frontend/reporter.h"
#include "support/golden.h"
#include "support/patch_tool.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace {

using Args = std::vector<std::string>;

Args With(Args options, const Args& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

}  // namespace

void ExpectInEveryMode(const std::string& input, const std::string& expected,
                       const std::vector<std::string>& options) {
  const std::string expected_unix = UnixForm(expected);
  TempDir dir;
  dir.WriteFile("T.PAS", input);
  EXPECT_EQ(RunProgram(dir.path(), With(options, {"T"})).status, kExitSuccess);
  EXPECT_EQ(FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "in place";
  if (expected != input)
    EXPECT_EQ(dir.ReadFile("T.BAK"), input);
  else
    EXPECT_FALSE(dir.Exists("T.BAK"));  // a file that stays as it is gets no backup
  EXPECT_EQ(RunProgram(dir.path(), With(options, {"T"})).status, kExitSuccess);
  EXPECT_EQ(FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "second run";
  // The backup still holding the input shows that the second run did not save the formatted text
  // over it.
  if (expected != input) {
    EXPECT_EQ(dir.ReadFile("T.BAK"), input) << "second run";
  }
  EXPECT_EQ(RunProgram(dir.path(), With(options, {"--check", "T"})).status, kExitSuccess);

  // The file holds the formatted text by now; --unix has to start from the input.
  dir.WriteFile("T.PAS", input);
  EXPECT_EQ(RunProgram(dir.path(), With(options, {"--unix", "T"})).status, kExitSuccess);
  EXPECT_EQ(FirstDifference(expected_unix, dir.ReadFile("T.PAS")), "") << "--unix";
  EXPECT_EQ(RunProgram(dir.path(), With(options, {"--unix", "--check", "T"})).status, kExitSuccess);

  ProgramResult filter = RunProgram(dir.path(), With(options, {"--stdin"}), {.input = input});
  EXPECT_EQ(FirstDifference(expected, filter.out), "") << "--stdin";
  filter = RunProgram(dir.path(), With(options, {"--stdin", "--unix"}), {.input = input});
  EXPECT_EQ(FirstDifference(expected_unix, filter.out), "") << "--stdin --unix";

  dir.WriteFile("T.PAS", input);
  ProgramResult diff = RunProgram(dir.path(), With(options, {"--diff", "T"}));
  // With --diff the exit status tells the outcome: 1 when there are changes, 0 when there are
  // none.
  EXPECT_EQ(diff.status, expected != input ? 1 : 0) << "--diff";
  dir.WriteFile("diff", diff.out);
  if (expected != input) {
    // Stops here if patch fails, since the comparison below would only report the unpatched file.
    ASSERT_EQ(RunShell("cd '" + dir.path() + "' && patch -s -p0 < diff > /dev/null"), 0);
  }
  EXPECT_EQ(FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "--diff, patch";
}

}  // namespace korva::test
