// Runs stopped dead after every disk operation: the source name always holds a complete
// text, and the backup holds the old one whenever the source holds the new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// A tree whose files a pool of threads formats beside each other, stopped dead at random
// instants: each file holds its old text (its backup the older one, or the old text where the
// backup was made and the rename was not) or its new one with the old text as its backup,
// and what else is left is temporary files, which a later run neither trips on nor adds to.
class KilledPoolTest : public testing::Test {
 protected:
  static constexpr int kDirs = 6;
  static constexpr int kFilesPerDir = 8;

  // "D3/F5.PAS" and such; every other file has an older backup.
  // Built by appending: gcc 12 at -O3 warns falsely (-Wrestrict) on a literal + a temporary.
  static std::string DirName(int d) { return std::string("D").append(std::to_string(d)); }
  static std::string FileName(int d, int f) {
    return DirName(d).append("/F").append(std::to_string(f)).append(".PAS");
  }
  static std::string BackupOf(const std::string& name) {
    return name.substr(0, name.size() - 4) + ".BAK";
  }
  static bool HasOlderBackup(int d, int f) { return (d + f) % 2 == 0; }

  void SetUp() override {
    for (int d = 0; d < kDirs; ++d)
      for (int f = 0; f < kFilesPerDir; ++f) {
        sources_[FileName(d, f)] = test::StoppedRunSource(20000 + 700 * (d * kFilesPerDir + f));
        olders_[FileName(d, f)] = HasOlderBackup(d, f) ? test::kOlderBackup : "<none>";
      }
    Prepare(whole_);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(test::WaitForEnd(Spawn(whole_)), kExitSuccess) << logs_.ReadFile("out");
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& [name, source] : sources_) {
      finals_[name] = whole_.ReadFile(name);
      ASSERT_NE(finals_[name], source);
    }
  }

  void Prepare(test::TempDir& dir) {
    for (const std::string& sub : dir.List()) std::filesystem::remove_all(dir.PathOf(sub));
    for (int d = 0; d < kDirs; ++d) {
      dir.MakeDir(DirName(d));
      for (int f = 0; f < kFilesPerDir; ++f) {
        dir.WriteFile(FileName(d, f), sources_[FileName(d, f)]);
        if (olders_[FileName(d, f)] != "<none>")
          dir.WriteFile(BackupOf(FileName(d, f)), olders_[FileName(d, f)]);
      }
    }
  }

  pid_t Spawn(const test::TempDir& dir) {
    return test::SpawnKorva(dir.path(), {"--recursive", "*.PAS"}, logs_.PathOf("out"));
  }

  // Every file old or new as a killed run may leave it; gives the temporary files left.
  std::vector<std::string> ExpectCompleteTree(const test::TempDir& dir) {
    std::map<std::string, std::string> expected_names;
    for (const auto& [path, bytes] : test::TreeOf(dir.path())) {
      std::string base = path.substr(path.rfind('/') + 1);
      if (base.starts_with("KORVA") && base.ends_with(".$$$")) continue;
      expected_names[path] = bytes;
    }
    for (const auto& [name, source] : sources_) {
      SCOPED_TRACE(name);
      std::string text = dir.ReadFile(name);
      std::string backup = dir.Exists(BackupOf(name)) ? dir.ReadFile(BackupOf(name)) : "<none>";
      const std::string& older = olders_[name];
      EXPECT_TRUE(text == source || text == finals_[name])
          << "an in-between text of " << text.size() << " bytes";
      if (text == finals_[name])
        EXPECT_TRUE(backup == source) << "the new text is in place without the old as backup";
      else
        EXPECT_TRUE(backup == older || backup == source);
      expected_names.erase(name);
      expected_names.erase(BackupOf(name));
    }
    for (int d = 0; d < kDirs; ++d) expected_names.erase(DirName(d));
    EXPECT_TRUE(expected_names.empty()) << expected_names.begin()->first;
    return test::TempFilesBelow(dir.path());
  }

  std::map<std::string, std::string> sources_;
  std::map<std::string, std::string> finals_;
  std::map<std::string, std::string> olders_;  // the backup before the run, or "<none>"
  test::TempDir whole_;
  test::TempDir logs_;
  double seconds_ = 0;
};

TEST_F(KilledPoolTest, EveryFileIsOldOrNewWithItsBackup) {
  std::mt19937 random(22);
  std::uniform_real_distribution<double> share(0.0, 1.1);
  test::TempDir dir;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Prepare(dir);
    pid_t pid = Spawn(dir);
    std::this_thread::sleep_for(std::chrono::duration<double>(share(random) * seconds_));
    ::kill(pid, SIGKILL);
    int status = test::WaitForEnd(pid);
    EXPECT_TRUE(status == -SIGKILL || status == kExitSuccess) << status;
    std::vector<std::string> left = ExpectCompleteTree(dir);
    // The next run finishes the work, whatever the killed one left.
    ASSERT_EQ(test::WaitForEnd(Spawn(dir)), kExitSuccess) << logs_.ReadFile("out");
    for (const auto& [name, source] : sources_) {
      EXPECT_EQ(dir.ReadFile(name), finals_[name]) << name;
      EXPECT_EQ(dir.ReadFile(BackupOf(name)), source) << name;
    }
    EXPECT_EQ(test::TempFilesBelow(dir.path()), left);
  }
}

}  // namespace
}  // namespace korva
