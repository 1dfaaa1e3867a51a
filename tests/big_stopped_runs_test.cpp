// A big run stopped at random instants, by SIGKILL and by the stop signals: the source name
// always holds a complete text, and after a stop signal no temporary file remains. Slow, so
// these have a test program and a label of their own (`big`).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/stopped_runs.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

// A big text, formatted once per test program, that takes the real program long enough to
// be stopped at many instants of its run.
struct BigText {
  std::string source;
  std::string final_text;
  double seconds = 0;
};

const BigText& Big() {
  static const BigText big = [] {
    BigText text;
    text.source = test::StoppedRunSource(40 << 20);
    test::TempDir dir;
    test::PrepareStoppedRun(dir, text.source);
    auto start = std::chrono::steady_clock::now();
    int status =
        test::WaitForEnd(test::SpawnKorva(dir.path(), {"-s:80", "PROG"}, dir.PathOf("out")), 300);
    text.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, kExitSuccess);
    text.final_text = dir.ReadFile("PROG.PAS");
    return text;
  }();
  return big;
}

// Each shard stops its own share of the instants, so that CTest runs them side by side.
class RandomStopTest : public testing::TestWithParam<int> {
 protected:
  // Starts a run on the big text and sends `signal` after a random share of its duration;
  // returns how it ended.
  int StopAt(test::TempDir& dir, std::mt19937& random, int signal) {
    const BigText& big = Big();
    test::PrepareStoppedRun(dir, big.source);
    pid_t pid = test::SpawnKorva(dir.path(), {"-s:80", "PROG"}, logs_.PathOf("out"));
    std::uniform_real_distribution<double> share(0.0, 1.1);
    std::this_thread::sleep_for(std::chrono::duration<double>(share(random) * big.seconds));
    ::kill(pid, signal);
    return test::WaitForEnd(pid, 300);
  }
  std::string Console() const { return logs_.ReadFile("out"); }

 private:
  test::TempDir logs_;
};

TEST_P(RandomStopTest, SigkillLeavesACompleteText) {
  std::mt19937 random(1000 + GetParam());
  test::TempDir dir;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    int status = StopAt(dir, random, SIGKILL);
    EXPECT_TRUE(status == -SIGKILL || status == kExitSuccess) << status;
    test::ExpectCompleteState(dir, Big().source, Big().final_text);
  }
}

TEST_P(RandomStopTest, SigtermCleansUpAndReports) {
  std::mt19937 random(2000 + GetParam());
  test::TempDir dir;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    int status = StopAt(dir, random, SIGTERM);
    // A signal that comes before the program set up its handler ends it before it did anything.
    if (status == -SIGTERM) {
      EXPECT_EQ(dir.ReadFile("PROG.BAK"), test::kOlderBackup);
    }
    EXPECT_TRUE(status == kExitFailure || status == kExitSuccess || status == -SIGTERM) << status;
    test::ExpectCompleteState(dir, Big().source, Big().final_text);
    EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
    if (status == kExitFailure) {
      EXPECT_NE(Console().find("\r\nInterrupted\r\n"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomStopTest, testing::Range(0, 5));

TEST(StopSignalTest, EachStopSignalErasesTheTemporaryFilesAndEndsWithStatusTwo) {
  const std::string source = test::StoppedRunSource(20 << 20);
  test::TempDir dir;
  test::TempDir logs;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::PrepareStoppedRun(dir, source);
    pid_t pid = test::SpawnKorva(dir.path(), {"-s:80", "PROG"}, logs.PathOf("out"));
    // Stopped while the first pass writes its file.
    while (test::TempFilesBelow(dir.path()).empty())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, signal);
    EXPECT_EQ(test::WaitForEnd(pid), kExitFailure);
    EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
    EXPECT_EQ(dir.ReadFile("PROG.PAS"), source);
    EXPECT_EQ(dir.ReadFile("PROG.BAK"), test::kOlderBackup);
    EXPECT_NE(logs.ReadFile("out").find("PROG.PAS\r\n\r\nInterrupted\r\n"), std::string::npos)
        << logs.ReadFile("out");
  }
}

}  // namespace
}  // namespace korva
