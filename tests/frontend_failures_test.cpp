/*
 * Injects failures into runs of the program and checks the exit status, the message and what is
 * left on disk. The main part is a table whose rows prepare files and arm a fault, after which the
 * tree must equal its snapshot; its rows run with texts streamed through private files and, unless
 * marked otherwise, also in memory. Separate tests cover failures that come after some work is
 * done, where finished files and backups stay. Two subclasses of FaultyDisk supply errors the
 * table does not use, and files that could block or are huge are given to a separate process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

using test::kOther;
using test::kSource;
const std::string kOldBackup = "an older backup\r\n";

// A source larger than the file buffers, so that faults strike in the middle of a pass.
std::string BigSource() {
  std::string text = "program big;\r\nbegin\r\n";
  while (text.size() < 200000) text += "if a<b then writeln('a', 1+2) else c:=d*3;\r\n";
  // The loop stops at the first length of 200000 or more, so a limit of 70000 bytes falls about a
  // third of the way into the text.
  return text + "end.\r\n";
}

// No file name comes before this message, since the refusal happens before work on a file starts.
// In kAccessDenied the name is shown first, because there the failure belongs to that file.
const std::string kBadInput = "\r\nBad input!\r\nNo .BAK, .COM, .EXE, .OBJ or .TPU files!\r\n";
const std::string kAccessDenied = "\r\nPROG.PAS\r\n\r\nFile access denied\r\n";

using Setup = std::function<void(test::TempDir&, test::FaultyDisk&)>;

// Writes PROG.PAS and the given further files.
Setup Files(std::vector<std::pair<std::string, std::string>> files, Setup more = nullptr) {
  // The lists are captured by value because the table is built at start-up and calls the setup
  // long after Files has returned. The extra step runs last, when the files exist.
  return [files, more](test::TempDir& dir, test::FaultyDisk& disk) {
    dir.WriteFile("PROG.PAS", kSource);
    for (const auto& [name, bytes] : files) dir.WriteFile(name, bytes);
    if (more) more(dir, disk);
  };
}

Setup Faults(Setup faults) {
  return Files({}, faults);
}

// Removes everything inside `dir`, which stays current.
void ClearDir(const test::TempDir& dir) {
  // The names are listed once, before the first removal. The directory itself has to stay because
  // the process is working in it.
  for (const std::string& name : dir.List()) std::filesystem::remove_all(dir.PathOf(name));
}

// Failures after which every file is exactly as it was before the run.
struct UnchangedCase {
  const char* what;
  Setup setup;
  Args args;
  std::string after_banner;
  // The failure lies in the private files between passes, which only a text above the
  // in-memory bound has.
  bool streamed_only = false;
};

// The number given to a fault is the error code, and the text depends on where it strikes: 5 on
// opening gives "File access denied", but 5 from the directory search gives "DOS Error Code 5". A
// code without a text is shown as a number, as with 4. In the row with *.?A? the backup sorts
// after PROG.PAS, yet nothing is formatted: the whole list is checked before the first file is
// touched.
const UnchangedCase kUnchangedCases[] = {
    {"no match", Files({}), {"NONE"}, "\r\nFile not found\r\n"},
    {"no own-words file", Files({}), {"-o:NOWORDS.TXT", "PROG"}, "\r\nFile not found\r\n"},
    {"an own-words name that is no file",
     Files({}),
     {"-o:/dev/zero", "PROG"},
     "\r\nFile access denied\r\n"},
    {"an own-words name that is a directory",
     Files({}),
     {"-o:.", "PROG"},
     "\r\nFile access denied\r\n"},
    {"missing directory", Files({}), {"NODIR/PROG"}, "\r\nPath not found\r\n"},
    {"missing directory, backslash", Files({}), {"NODIR\\PROG"}, "\r\nPath not found\r\n"},
    {"file as directory", Files({}), {"PROG.PAS/PROG"}, "\r\nPath not found\r\n"},
    {"drive and root", Files({}), {"C:\\PROG.PAS"}, "\r\nIO Error Code 15\r\n"},
    {"drive alone", Files({}), {"C:PROG"}, "\r\nIO Error Code 15\r\n"},
    {"small drive letter", Files({}), {"c:\\sub\\prog"}, "\r\nIO Error Code 15\r\n"},
    {"start directory unreadable",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kGetCurrentDir, "", 5); }),
     {"PROG"},
     "\r\nFile access denied\r\n"},
    {"directory cannot be searched",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kFindEntries, "", 5); }),
     {"PROG"},
     "\r\nDOS Error Code 5\r\n"},
    {"backup sorts after the source", Files({{"PROG.BAK", kOldBackup}}), {"*.?A?"}, kBadInput},
    {"refused in any case", Files({{"z.Bak", kOldBackup}}), {"*.?a?"}, kBadInput},
    {"program", Files({{"prog.exe", "MZ"}}), {"PROG.exe"}, kBadInput},
    {"command", Files({{"Z.com", "x"}}), {"Z.C*"}, kBadInput},
    {"unit", Files({{"Z.TPU", "x"}}), {"*.TPU"}, kBadInput},
    {"object", Files({{"z.obj", "x"}}), {"Z.OBJ"}, kBadInput},
    {"backup of a short name", Files({{"A.PA.BAK", "x"}}), {"*.BAK"}, kBadInput},
    {"open refused",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kOpenRead, "PROG.PAS", 5); }),
     {"PROG"},
     kAccessDenied},
    {"open fails with a code of no text",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kOpenRead, "PROG.PAS", 4); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nIO Error Code 4\r\n"},
    {"temporary file not created",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kCreateExclusive, "*.$$$", 5); }),
     {"PROG"},
     kAccessDenied},
    {"old text cannot be saved",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kSaveCopy, "*.$$$", 5); }),
     {"PROG"},
     kAccessDenied},
    {"saved text cannot take the backup name",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kReplace, "PROG.BAK", 5); }),
     {"PROG"},
     kAccessDenied},
    {"old backup cannot be replaced",
     Files({{"PROG.BAK", kOldBackup}},
           [](auto&, auto& disk) { disk.Fail(DiskOp::kReplace, "PROG.BAK", 5); }),
     {"PROG"},
     kAccessDenied},
    {"a later pass cannot create its file",
     Files({{"PROG.BAK", kOldBackup}},
           [](auto&, auto& disk) { disk.Fail(DiskOp::kCreateExclusive, "*.$$$", 5, 1); }),
     {"-s:60", "PROG"},
     kAccessDenied,
     true},
    {"disk full in a later pass",
     [](auto& dir, auto& disk) {
       // Not built with Files, which would write kSource to PROG.PAS.
       dir.WriteFile("PROG.PAS", BigSource());
       dir.WriteFile("PROG.BAK", kOldBackup);
       // About 400000 bytes may be written before code 101 strikes, so a first file of roughly the
       // source's length is complete by then. The 70000 of the half-way row would end that first
       // file.
       disk.FailWritesAfter(2 * BigSource().size(), 101, "*.$$$");
     },
     {"-s:60", "PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk write error\r\n",
     true},
    {"Unix line ends not written",
     Files({{"PROG.BAK", kOldBackup}},
           [](auto&, auto& disk) { disk.Fail(DiskOp::kCreateExclusive, "*.$$$", 5, 1); }),
     {"--unix", "PROG"},
     kAccessDenied,
     true},
    {"backup name taken by a directory",
     Faults([](auto& dir, auto&) { dir.MakeDir("PROG.BAK"); }),
     {"PROG"},
     kAccessDenied},
    {"disk full half-way",
     [](auto& dir, auto& disk) {
       dir.WriteFile("PROG.PAS", BigSource());
       dir.WriteFile("PROG.BAK", kOldBackup);
       // Less than one copy of the text, so the failure comes while a private file is partly
       // written; neither PROG.PAS nor the old backup may show it.
       disk.FailWritesAfter(70000, 101, "*.$$$");
     },
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk write error\r\n"},
    {"disk full at the end",
     Files({{"PROG.BAK", kOldBackup}},
           [](auto&, auto& disk) { disk.FailWritesAfter(10, 101, "*.$$$"); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk write error\r\n"},
    {"write-protected",
     Faults([](auto&, auto& disk) { disk.FailWritesAfter(0, 150, "*.$$$"); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk is write-protected\r\n"},
    {"output not closed",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kClose, "*.$$$", 101); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk write error\r\n"},
    {"read error",
     Faults([](auto&, auto& disk) { disk.FailReadsAfter(5, 100, "PROG.PAS"); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk read error\r\n"},
    {"read error at the very end",
     Faults([](auto&, auto& disk) { disk.FailReadsAfter(kSource.size() - 1, 100, "PROG.PAS"); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk read error\r\n"},
    {"read error at once",
     Faults([](auto&, auto& disk) { disk.FailReadsAfter(0, 100, "PROG.PAS"); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk read error\r\n"},
    {"read error half-way",
     [](auto& dir, auto& disk) {
       dir.WriteFile("PROG.PAS", BigSource());
       // The reads before this point succeed, so the run has already taken in a part of the text
       // when the error arrives.
       disk.FailReadsAfter(70000, 100, "PROG.PAS");
     },
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk read error\r\n"},
    {"input not closed",
     Faults([](auto&, auto& disk) { disk.Fail(DiskOp::kClose, "PROG.PAS", 100); }),
     {"PROG"},
     "\r\nPROG.PAS\r\n\r\nDisk read error\r\n"},
};

using FailureTest = test::RunTest;

TEST_F(FailureTest, FailuresLeaveEveryFileAsItWas) {
  // With a bound of 0 a text of one byte is already too large to be kept in memory, so the second
  // round takes the same rows through private files between the passes.
  for (int64_t bound : {kInMemoryBound, int64_t{0}})
    for (const UnchangedCase& c : kUnchangedCases) {
      // In memory there are no files between passes, so the fault in these rows would not be met.
      if (c.streamed_only && bound != 0) continue;
      SCOPED_TRACE(std::string(c.what) + (bound == 0 ? ", streamed" : ""));
      SetInMemoryBoundForTesting(bound);
      // A fresh disk drops the faults of the row before; it must come before the setup, which arms
      // new ones on it.
      NewDisk();
      c.setup(dir_, disk());
      // Taken after the setup and before the run, so that it includes the files and directories
      // the row itself has made.
      auto before = test::TreeOf(dir_.path());
      test::RunResult run = Run(c.args);
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.after_banner, c.after_banner);
      EXPECT_EQ(test::TreeOf(dir_.path()), before);
      // A failed run must close what it opened, too.
      EXPECT_EQ(disk().open_handles(), 0);
      // Rows leave different files behind, and some patterns would match those of an earlier row.
      ClearDir(dir_);
    }
  // The bound outlasts this test; left at 0, it would change how later tests in the same process
  // run.
  SetInMemoryBoundForTesting(-1);
}

TEST_F(FailureTest, FilesFormattedBeforeAnErrorStayFormatted) {
  dir_.WriteFile("A.PAS", kSource);
  dir_.WriteFile("B.PAS", kOther);
  // B.PAS is formatted first, as names go in descending order, so the fault on A.PAS strikes when
  // one file is finished.
  disk().Fail(DiskOp::kOpenRead, "A.PAS", 5);
  test::RunResult run = Run({"*"});
  std::string formatted = test::FormattedText(kOther);
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nB.PAS\r\n" + test::StatsLine(kOther.size(), formatted.size()) +
                                  "A.PAS\r\n\r\nFile access denied\r\n");
  EXPECT_EQ(dir_.ReadFile("B.PAS"), formatted);
  EXPECT_EQ(dir_.ReadFile("B.BAK"), kOther);
  EXPECT_EQ(dir_.ReadFile("A.PAS"), kSource);
  // There is no A.BAK: the open failed before a backup was made.
  EXPECT_EQ(dir_.List(), (Names{"A.PAS", "B.BAK", "B.PAS"}));
}

// The backup is in place before the source name changes, so it holds the old text even when
// the last step fails; the source keeps its old text.
TEST_F(FailureTest, FailedReplacementOfTheSourceKeepsTheOldTextUnderBothNames) {
  dir_.WriteFile("PROG.PAS", kSource);
  // Hits the second of the two renames; the one to PROG.BAK has already succeeded.
  disk().Fail(DiskOp::kReplace, "PROG.PAS", 5);
  test::RunResult run = Run({"PROG"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, kAccessDenied);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), kSource);
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  // The private file with the new text is gone although it never got its final name.
  EXPECT_EQ(dir_.List(), (Names{"PROG.BAK", "PROG.PAS"}));
}

// Within one run, a backup the run has written is never erased for a later file.
TEST_F(FailureTest, SecondFileWithTheSameBackupNameIsLeftAlone) {
  struct Case {
    const char* first;
    const char* second;
    const char* pattern;
  };
  // Both files of a row would be saved as TEST.BAK. TEST.PAS sorts above TEST.DAT and TEST.PAA, so
  // it is formatted first and owns the backup when the second file's turn comes.
  const Case cases[] = {
      {"TEST.PAS", "TEST.DAT", "TEST.?A?"},
      {"TEST.PAS", "TEST.PAA", "TEST.PA?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    NewDisk();
    dir_.WriteFile(c.first, kSource);
    dir_.WriteFile(c.second, kOther);
    test::RunResult run = Run({c.pattern});
    std::string formatted = test::FormattedText(kSource);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.after_banner, std::string("\r\n") + c.first + "\r\n" +
                                    test::StatsLine(kSource.size(), formatted.size()) + c.second +
                                    "\r\n\r\nFile access denied\r\n");
    EXPECT_EQ(dir_.ReadFile(c.first), formatted);
    EXPECT_EQ(dir_.ReadFile("TEST.BAK"), kSource);
    EXPECT_EQ(dir_.ReadFile(c.second), kOther);
    // Three files are the first, the second and the backup, so no temporary file remains.
    EXPECT_EQ(dir_.List().size(), 3u);
    // A TEST.BAK left from one row would count as an older backup in the next.
    ClearDir(dir_);
  }
}

// Refuses to make the start directory current once, as a vanished mount would.
class ReturnRefusedOnce : public test::FaultyDisk {
 public:
  explicit ReturnRefusedOnce(std::string dir) : dir_(std::move(dir)) {}
  // The failure is stored as pending code 5 and not thrown, as the method returns nothing. The
  // flag lets a second attempt through, which the clean-up at exit needs.
  void ChangeDir(const std::string& dir) override {
    if (dir != dir_ || refused_) return FaultyDisk::ChangeDir(dir);
    refused_ = true;
    SetPending(5);
  }

 private:
  std::string dir_;
  bool refused_ = false;
};

TEST_F(FailureTest, StartDirectoryThatCannotBeEnteredAgainIsReported) {
  dir_.MakeDir("src");
  dir_.WriteFile("src/PROG.PAS", kSource);
  ReturnRefusedOnce disk(start_);
  // This disk is made by hand, so its clock readings are queued here; two zeros give 0.0 seconds.
  disk.QueueTimes({0, 0});
  test::RunResult run = test::RunKorvaOn(disk, {"src/PROG"});
  std::string formatted = test::FormattedText(kSource);
  EXPECT_EQ(run.status, kExitFailure);
  // The statistics line comes before the error: the file was finished, and only the way back
  // failed. The status is still a failure.
  EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n" +
                                  test::StatsLine(kSource.size(), formatted.size()) +
                                  "\r\nFile access denied\r\n");
  EXPECT_EQ(dir_.ReadFile("src/PROG.PAS"), formatted);
  // Asks the process itself, not the disk object, so it proves that the second attempt really
  // changed the directory.
  EXPECT_EQ(test::CurrentDir(), start_);  // the exit clean-up got back
}

// A named pipe is no file to format (opening it would wait for a writer that never comes):
// it is skipped, and the files beside it are formatted.
TEST(SpecialFileTest, NamedPipeThatMatchesIsSkipped) {
  test::TempDir dir;
  dir.WriteFile("A.PAS", kSource);
  ASSERT_EQ(::mkfifo(dir.PathOf("PIPE.PAS").c_str(), 0644), 0);
  // The console text goes to a second directory, so that the listing below holds just what the run
  // left beside the sources.
  test::TempDir out;
  pid_t run = test::SpawnKorva(dir.path(), {"*"}, out.PathOf("console"));
  // The wait has a limit, and the run is a process of its own: if it did open the pipe, this test
  // would fail and not hang.
  EXPECT_EQ(test::WaitForExit(run, 10), kExitSuccess);
  std::string console = out.ReadFile("console");
  EXPECT_EQ(console.find("PIPE"), std::string::npos) << console;
  EXPECT_EQ(dir.List(), (Names{"A.BAK", "A.PAS", "PIPE.PAS"}));
  EXPECT_EQ(dir.ReadFile("A.BAK"), kSource);
}

// Sizes count in 64 bits: a sparse file of 5 GB shows its size, and no length of its text
// wraps (its NULs make it no program, found in the first block).
TEST(SpecialFileTest, AFileAbove4GBShowsItsSize) {
  test::TempDir dir;
  dir.WriteFile("BIG.PAS", "x");
  constexpr off_t kSize = 5'000'000'001;
  // Extends the file without writing its data, so it takes hardly any disk space; what follows the
  // x reads as NUL bytes. In 32 bits the size would wrap to 5000000001 - 4294967296 = 705032705.
  ASSERT_EQ(::truncate(dir.PathOf("BIG.PAS").c_str(), kSize), 0);
  test::TempDir out;
  pid_t run = test::SpawnKorva(dir.path(), {"BIG"}, out.PathOf("console"));
  EXPECT_EQ(test::WaitForExit(run, 60), kExitFailure);
  // Compares the end of the text, as this output still has the banner in front. Both sizes are
  // equal because the file is left alone.
  EXPECT_TRUE(out.ReadFile("console").ends_with(
      "\r\nText holds a NUL byte, no program; left as it was\r\n" + test::StatsLine(kSize, kSize)))
      << out.ReadFile("console");
  EXPECT_EQ(dir.List(), Names{"BIG.PAS"});
}

// Runs out of memory where the named operation would allocate.
class NoMemoryDisk : public test::FaultyDisk {
 public:
  explicit NoMemoryDisk(test::DiskOp op) : op_(op) {}
  // Throws where the base class would return an error code, so the run has to turn an exception
  // into a message and an exit status.
  int16_t FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) override {
    if (op_ == test::DiskOp::kFindEntries) throw std::bad_alloc();
    return FaultyDisk::FindEntries(pattern, entries);
  }
  std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) override {
    if (op_ == test::DiskOp::kCreateExclusive) throw std::bad_alloc();
    return FaultyDisk::CreateExclusive(path);
  }

 private:
  test::DiskOp op_;
};

TEST_F(FailureTest, NoMemoryIsReportedAndChangesNothing) {
  // The search comes before a file name is shown, so its message stands alone; the temporary file
  // is created after PROG.PAS has been named.
  const std::pair<DiskOp, const char*> cases[] = {
      {DiskOp::kFindEntries, "\r\nNot enough memory\r\n"},
      {DiskOp::kCreateExclusive, "\r\nPROG.PAS\r\n\r\nNot enough memory\r\n"},
  };
  // Written once for both cases, since neither may change it.
  dir_.WriteFile("PROG.PAS", kSource);
  for (const auto& [op, after_banner] : cases) {
    NoMemoryDisk disk(op);
    test::RunResult run = test::RunKorvaOn(disk, {"PROG"});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.after_banner, after_banner);
    EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
    // The directory must be the start directory again even when the run was ended by an exception.
    EXPECT_EQ(test::CurrentDir(), start_);
  }
}

}  // namespace
}  // namespace korva
