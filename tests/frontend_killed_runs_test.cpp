// Runs stopped dead after every disk operation: the source name always holds a complete
// text, and the backup holds the old one whenever the source holds the new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/stopped_runs.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

// The text an undisturbed run leaves, and the disk operations it makes.
struct FullRun {
  std::string final_text;
  std::vector<std::string> operations;
};

FullRun RunWhole(const Args& args, const std::string& source) {
  test::TempDir dir;
  test::TempDir logs;
  test::PrepareStoppedRun(dir, source);
  test::SpawnExtras extras;
  extras.env = {{"KORVA_OP_LOG", logs.PathOf("ops")}};
  pid_t pid =
      test::SpawnProgram(KORVA_CRASHABLE_BINARY, dir.path(), args, logs.PathOf("out"), extras);
  EXPECT_EQ(test::WaitForEnd(pid), kExitSuccess) << logs.ReadFile("out");
  FullRun run{dir.ReadFile("PROG.PAS"), {}};
  std::istringstream ops(logs.ReadFile("ops"));
  for (std::string line; std::getline(ops, line);) run.operations.push_back(line);
  return run;
}

class CrashPointTest : public testing::TestWithParam<Args> {};

// Stopped right after each disk operation in turn, from the first to the last.
TEST_P(CrashPointTest, EveryStepLeavesACompleteText) {
  const std::string source = test::StoppedRunSource(3000);
  FullRun whole = RunWhole(GetParam(), source);
  ASSERT_NE(whole.final_text, source);
  ASSERT_GT(whole.operations.size(), 5u);
  test::TempDir dir;
  test::TempDir logs;
  for (size_t k = 1; k <= whole.operations.size(); ++k) {
    SCOPED_TRACE("killed after operation " + std::to_string(k) + ": " + whole.operations[k - 1]);
    test::PrepareStoppedRun(dir, source);
    test::SpawnExtras extras;
    extras.env = {{"KORVA_KILL_AFTER", std::to_string(k)}};
    pid_t pid = test::SpawnProgram(KORVA_CRASHABLE_BINARY, dir.path(), GetParam(),
                                   logs.PathOf("out"), extras);
    EXPECT_EQ(test::WaitForEnd(pid), -SIGKILL);
    test::ExpectCompleteState(dir, source, whole.final_text);
  }
}

std::string RunName(const testing::TestParamInfo<Args>& info) {
  const char* const kNames[] = {"OnePass", "ThreePasses", "ThreePassesUnix"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Passes, CrashPointTest,
                         testing::Values(Args{"PROG"}, Args{"-s:60", "PROG"},
                                         Args{"--unix", "-s:60", "PROG"}),
                         RunName);

}  // namespace
}  // namespace korva
