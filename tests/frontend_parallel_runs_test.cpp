#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

// The console text with the measured times taken out. (Built anew rather than replaced in
// place: GCC 12 at -O3 warns falsely about std::string::replace here.)
std::string WithoutTime(const std::string& console) {
  const std::string before = " Bytes in ", after = " seconds)";
  std::string out;
  size_t from = 0;
  for (size_t at = console.find(before); at != std::string::npos;
       at = console.find(before, at + 1)) {
    size_t end = console.find(after, at);
    if (end == std::string::npos) break;
    out.append(console, from, at + before.size() - from);
    out += 'T';
    from = end;
  }
  return out.append(console, from);
}

TEST(ParallelRunsTest, RunsInOneDirectoryDoNotDisturbEachOther) {
  const std::vector<std::string> names{"A.PAS", "B.PAS", "C.PAS", "D.PAS"};
  std::vector<std::string> sources;
  for (size_t i = 0; i < names.size(); ++i)
    sources.push_back(test::WorkloadSource(400000, static_cast<char>('a' + i)));

  // What each run does alone.
  test::TempDir alone;
  std::vector<std::string> alone_console;
  for (size_t i = 0; i < names.size(); ++i) {
    alone.WriteFile(names[i], sources[i]);
    std::string out = "out" + std::to_string(i);
    ASSERT_EQ(
        test::WaitForExit(test::SpawnKorva(alone.path(), {"-s:60", names[i]}, alone.PathOf(out))),
        0);
    alone_console.push_back(WithoutTime(alone.ReadFile(out)));
    std::filesystem::remove(alone.PathOf(out));
  }

  test::TempDir shared;
  test::TempDir outputs;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (size_t i = 0; i < names.size(); ++i) shared.WriteFile(names[i], sources[i]);
    std::vector<pid_t> runs;
    for (size_t i = 0; i < names.size(); ++i)
      runs.push_back(test::SpawnKorva(shared.path(), {"-s:60", names[i]},
                                      outputs.PathOf("out" + std::to_string(i))));
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(test::WaitForExit(runs[i]), kExitSuccess) << names[i];
      EXPECT_EQ(WithoutTime(outputs.ReadFile("out" + std::to_string(i))), alone_console[i]);
    }
    EXPECT_EQ(test::TreeOf(shared.path()), test::TreeOf(alone.path()));
    EXPECT_EQ(test::TempFilesBelow(shared.path()), Names{});
  }
}

// Two runs on one file at once: whichever replaces it, the backup holds the old text, and a
// run that finds the file replaced under it leaves the newer text alone.
TEST(SameFileRunsTest, ConcurrentPairsNeverLoseTheOldText) {
  const std::string source = test::WorkloadSource(100000, 'x');
  const std::string formatted = test::FormattedText(source);
  test::TempDir dir;
  test::TempDir logs;
  int left_alone = 0;
  for (int pair = 0; pair < 100; ++pair) {
    SCOPED_TRACE(pair);
    dir.WriteFile("PROG.PAS", source);
    std::filesystem::remove(dir.PathOf("PROG.BAK"));
    pid_t first = test::SpawnKorva(dir.path(), {"PROG"}, logs.PathOf("1"));
    pid_t second = test::SpawnKorva(dir.path(), {"PROG"}, logs.PathOf("2"));
    for (auto [pid, log] : {std::pair{first, "1"}, std::pair{second, "2"}}) {
      int status = test::WaitForEnd(pid);
      if (status == kExitFailure) {
        ++left_alone;
        EXPECT_NE(logs.ReadFile(log).find("File changed meanwhile, left as it was"),
                  std::string::npos)
            << logs.ReadFile(log);
      } else {
        EXPECT_EQ(status, kExitSuccess) << logs.ReadFile(log);
      }
    }
    ASSERT_EQ(dir.ReadFile("PROG.BAK"), source);
    ASSERT_EQ(dir.ReadFile("PROG.PAS"), formatted);
    EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
  }
  std::printf("pairs whose second run found the file replaced: %d of 100\n", left_alone);
}

// A disk that takes no more bytes (a file size limit, whose SIGXFSZ the program turns into a
// failed write): the write error is reported and nothing changes.
TEST(FullDiskTest, WriteErrorLeavesSourceAndBackupAsTheyWere) {
  const std::string source = test::WorkloadSource(300000, 'f');
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"PROG"}, std::vector<std::string>{"-s:60", "PROG"}}) {
    SCOPED_TRACE(args.size());
    test::TempDir dir;
    test::TempDir logs;
    dir.WriteFile("PROG.PAS", source);
    dir.WriteFile("PROG.BAK", "an older backup\r\n");
    auto before = test::TreeOf(dir.path());
    test::SpawnExtras extras;
    extras.file_size_limit = static_cast<long long>(source.size());
    pid_t pid = test::SpawnProgram(KORVA_BINARY, dir.path(), args, logs.PathOf("out"), extras);
    EXPECT_EQ(test::WaitForEnd(pid), kExitFailure);
    EXPECT_TRUE(logs.ReadFile("out").ends_with("\r\nPROG.PAS\r\n\r\nDisk write error\r\n"))
        << logs.ReadFile("out");
    EXPECT_EQ(test::TreeOf(dir.path()), before);
  }
}

// Plants a symbolic link under the name of each of the first `count` temporary files just
// before it is created, as another user racing the run would.
class LinkPlantingDisk : public test::FaultyDisk {
 public:
  LinkPlantingDisk(std::string target, int count) : target_(std::move(target)), count_(count) {}
  std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) override {
    if (count_-- > 0 && ::symlink(target_.c_str(), path.c_str()) != 0)
      ADD_FAILURE() << "cannot plant " << path;
    return FaultyDisk::CreateExclusive(path);
  }

 private:
  std::string target_;
  int count_;
};

// A planted name is never followed: the run takes another, and gives up only where every
// name it tries is taken.
TEST(PlantedLinkTest, LinkUnderTheTemporaryNameDoesNotRedirectOutput) {
  for (int planted : {1, 1000}) {
    SCOPED_TRACE(planted);
    test::TempDir victim_dir;
    victim_dir.WriteFile("VICTIM", "precious");
    test::TempDir dir;
    dir.WriteFile("PROG.PAS", "begin end.\r\n");
    dir.Enter();
    LinkPlantingDisk disk(victim_dir.PathOf("VICTIM"), planted);
    test::RunResult run = test::RunKorvaOn(disk, {"PROG"});
    EXPECT_EQ(victim_dir.ReadFile("VICTIM"), "precious");
    if (planted == 1) {
      EXPECT_EQ(run.status, kExitSuccess) << run.console;
      EXPECT_EQ(dir.ReadFile("PROG.PAS"), test::FormattedText("begin end.\r\n"));
      EXPECT_EQ(dir.List().size(), 3u);  // the planted link stays
    } else {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n\r\nFile access denied\r\n");
      EXPECT_EQ(dir.ReadFile("PROG.PAS"), "begin end.\r\n");
    }
  }
}

TEST(PlantedLinkTest, LinkUnderTheClassicNameIsLeftAlone) {
  test::TempDir victim_dir;
  victim_dir.WriteFile("VICTIM", "precious");
  test::TempDir dir;
  dir.WriteFile("PROG.PAS", "begin end.\r\n");
  dir.MakeSymlink(victim_dir.PathOf("VICTIM"), "KORVA.$$$");
  dir.Enter();
  test::FaultyDisk disk;
  EXPECT_EQ(test::RunKorvaOn(disk, {"PROG"}).status, kExitSuccess);
  EXPECT_EQ(victim_dir.ReadFile("VICTIM"), "precious");
  EXPECT_EQ(dir.List(), (Names{"KORVA.$$$", "PROG.BAK", "PROG.PAS"}));
}

}  // namespace
}  // namespace korva
