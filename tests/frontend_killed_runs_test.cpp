// Runs stopped dead at every step and at random instants: the source name always holds a
// complete text, and the backup holds the old one whenever the source holds the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

const std::string kOlderBackup = "an older backup\r\n";
const std::string kNotes = "not Pascal, never touched\r\n";

// A source of about `size` bytes with work for every pass.
std::string SourceOf(size_t size) {
  std::string text = "program p;\r\nbegin\r\n";
  while (text.size() < size)
    text += "if a<b then writeln('some text', 1+2) else c:=d*3; { a comment }\r\n";
  return text + "end.\r\n";
}

// The directory of one try: the source, an older backup and a file of another kind.
void Prepare(test::TempDir& dir, const std::string& source) {
  for (const std::string& name : dir.List()) std::filesystem::remove(dir.PathOf(name));
  dir.WriteFile("PROG.PAS", source);
  dir.WriteFile("PROG.BAK", kOlderBackup);
  dir.WriteFile("NOTES.TXT", kNotes);
}

bool IsTemporary(const std::string& name) {
  return name.starts_with("KORVA") && name.ends_with(".$$$");
}

// What a stopped run may leave: the old or the final text under the source name, the old
// text as the backup when the final one is there, nothing else changed (its temporary files
// aside: a killed process cannot erase them).
void ExpectCompleteState(const test::TempDir& dir, const std::string& old_text,
                         const std::string& final_text) {
  Names names;
  for (const std::string& name : dir.List())
    if (!IsTemporary(name)) names.push_back(name);
  ASSERT_EQ(names, (Names{"NOTES.TXT", "PROG.BAK", "PROG.PAS"}));
  std::string source = dir.ReadFile("PROG.PAS");
  std::string backup = dir.ReadFile("PROG.BAK");
  EXPECT_TRUE(source == old_text || source == final_text)
      << "the source holds an in-between text of " << source.size() << " bytes";
  if (source == final_text)
    EXPECT_TRUE(backup == old_text) << "the new text is in place without the old as backup";
  else
    EXPECT_TRUE(backup == old_text || backup == kOlderBackup);
  EXPECT_EQ(dir.ReadFile("NOTES.TXT"), kNotes);
}

// The text an undisturbed run leaves, and the disk operations it makes.
struct FullRun {
  std::string final_text;
  std::vector<std::string> operations;
};

FullRun RunWhole(const Args& args, const std::string& source) {
  test::TempDir dir;
  test::TempDir logs;
  Prepare(dir, source);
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
  const std::string source = SourceOf(3000);
  FullRun whole = RunWhole(GetParam(), source);
  ASSERT_NE(whole.final_text, source);
  ASSERT_GT(whole.operations.size(), 5u);
  test::TempDir dir;
  test::TempDir logs;
  for (size_t k = 1; k <= whole.operations.size(); ++k) {
    SCOPED_TRACE("killed after operation " + std::to_string(k) + ": " + whole.operations[k - 1]);
    Prepare(dir, source);
    test::SpawnExtras extras;
    extras.env = {{"KORVA_KILL_AFTER", std::to_string(k)}};
    pid_t pid = test::SpawnProgram(KORVA_CRASHABLE_BINARY, dir.path(), GetParam(),
                                   logs.PathOf("out"), extras);
    EXPECT_EQ(test::WaitForEnd(pid), -SIGKILL);
    ExpectCompleteState(dir, source, whole.final_text);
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
    text.source = SourceOf(40 << 20);
    test::TempDir dir;
    Prepare(dir, text.source);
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
    Prepare(dir, big.source);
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
    ExpectCompleteState(dir, Big().source, Big().final_text);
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
      EXPECT_EQ(dir.ReadFile("PROG.BAK"), kOlderBackup);
    }
    EXPECT_TRUE(status == kExitFailure || status == kExitSuccess || status == -SIGTERM) << status;
    ExpectCompleteState(dir, Big().source, Big().final_text);
    EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
    if (status == kExitFailure) {
      EXPECT_NE(Console().find("\r\nInterrupted\r\n"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomStopTest, testing::Range(0, 5));

TEST(StopSignalTest, EachStopSignalErasesTheTemporaryFilesAndEndsWithStatusTwo) {
  const std::string source = SourceOf(20 << 20);
  test::TempDir dir;
  test::TempDir logs;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Prepare(dir, source);
    pid_t pid = test::SpawnKorva(dir.path(), {"-s:80", "PROG"}, logs.PathOf("out"));
    // Stopped while the first pass writes its file.
    while (test::TempFilesBelow(dir.path()).empty())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, signal);
    EXPECT_EQ(test::WaitForEnd(pid), kExitFailure);
    EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
    EXPECT_EQ(dir.ReadFile("PROG.PAS"), source);
    EXPECT_EQ(dir.ReadFile("PROG.BAK"), kOlderBackup);
    EXPECT_NE(logs.ReadFile("out").find("\r\nInterrupted\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
