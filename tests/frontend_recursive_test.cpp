#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "frontend/korva.h"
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

// SRC with three levels below it, a dotted directory, a link to a directory, and in each
// directory a file that matches and one that does not.
class RecursiveTest : public test::RunTest {
 protected:
  void SetUp() override {
    test::RunTest::SetUp();
    for (const char* sub :
         {"SRC", "SRC/a", "SRC/a/b", "SRC/a/b/c", "SRC/a/b2", "SRC/a/b3", "SRC/z", "SRC/.git"}) {
      dir_.MakeDir(sub);
      dir_.WriteFile(std::string(sub) + "/p.pas", kSource);
      dir_.WriteFile(std::string(sub) + "/notes.txt", kOther);
    }
    dir_.WriteFile("SRC/a/b/c/deep.pas", kOther);
    dir_.MakeSymlink(dir_.PathOf("SRC/a"), "SRC/z/link");
  }
};

TEST_F(RecursiveTest, FormatsEveryMatchBelowTheSourceDirectoryInItsOwnDirectory) {
  test::RunResult run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, kExitSuccess);
  std::string stats = test::StatsLine(kSource.size(), test::FormattedText(kSource).size());
  std::string deep = test::StatsLine(kOther.size(), test::FormattedText(kOther).size());
  // Each directory before those inside it, siblings in byte order of their names.
  std::string expected = "\r\n";
  for (const char* name : {"p.pas", "a/p.pas", "a/b/p.pas", "a/b/c/p.pas", "a/b/c/deep.pas",
                           "a/b2/p.pas", "a/b3/p.pas", "z/p.pas"})
    expected += std::string(name) + "\r\n" + (name == std::string("a/b/c/deep.pas") ? deep : stats);
  EXPECT_EQ(run.after_banner, expected);
  for (const char* sub : {"SRC", "SRC/a", "SRC/a/b", "SRC/a/b/c", "SRC/a/b2", "SRC/z"}) {
    SCOPED_TRACE(sub);
    // Every directory has its own backup of the same name.
    EXPECT_EQ(dir_.ReadFile(std::string(sub) + "/p.pas"), test::FormattedText(kSource));
    EXPECT_EQ(dir_.ReadFile(std::string(sub) + "/p.BAK"), kSource);
    EXPECT_EQ(dir_.ReadFile(std::string(sub) + "/notes.txt"), kOther);
  }
  EXPECT_EQ(dir_.List("SRC/.git"), (Names{"notes.txt", "p.pas"}));
  EXPECT_EQ(dir_.List("SRC/z"), (Names{"link", "notes.txt", "p.BAK", "p.pas"}));
}

TEST_F(RecursiveTest, ErrorDeepInTheTreeReturnsToTheStartAndLeavesNoTemporaryFile) {
  // The replacement of deep.pas fails: its file stays in SRC/a/b/c until the exit clean-up,
  // which must erase it there (Run checks the whole tree and the directory).
  disk().Fail(DiskOp::kReplace, "deep.pas", 5);
  test::RunResult run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_TRUE(run.after_banner.ends_with("a/b/c/deep.pas\r\n\r\nFile access denied\r\n"))
      << run.after_banner;
  EXPECT_EQ(dir_.List("SRC/a/b/c"), (Names{"deep.BAK", "deep.pas", "notes.txt", "p.BAK", "p.pas"}));
  EXPECT_EQ(dir_.ReadFile("SRC/a/b/c/deep.pas"), dir_.ReadFile("SRC/a/b/c/deep.BAK"));
  EXPECT_EQ(dir_.ReadFile("SRC/z/p.pas"), kSource);  // later files are not touched
}

TEST_F(RecursiveTest, CheckReportsRelativeNamesAndChangesNothing) {
  dir_.WriteFile("SRC/a/p.pas", test::FormattedText(kSource));
  auto before = test::TreeOf(dir_.path());
  test::RunResult run = Run({"--recursive", "--check", "SRC/*"});
  EXPECT_EQ(run.status, kExitChanges);
  EXPECT_EQ(run.after_banner,
            "\r\np.pas\r\na/b/p.pas\r\na/b/c/p.pas\r\na/b/c/deep.pas\r\na/b2/p.pas\r\n"
            "a/b3/p.pas\r\nz/p.pas\r\n");
  EXPECT_EQ(test::TreeOf(dir_.path()), before);
}

TEST_F(RecursiveTest, MatchesAnywhereInTheTreeCountAndRefusedNamesAnywhereStopAll) {
  test::RunResult run = Run({"--recursive", "SRC/deep"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_TRUE(run.after_banner.starts_with("\r\na/b/c/deep.PAS\r\n") ||
              run.after_banner.starts_with("\r\na/b/c/deep.pas\r\n"))
      << run.after_banner;
  EXPECT_EQ(Run({"--recursive", "SRC/none"}).after_banner, "\r\nFile not found\r\n");
  dir_.WriteFile("SRC/a/b/old.bak", "");
  auto before = test::TreeOf(dir_.path());
  run = Run({"--recursive", "SRC/*.?A?"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nBad input!\r\nNo .BAK, .COM, .EXE, .OBJ or .TPU files!\r\n");
  EXPECT_EQ(test::TreeOf(dir_.path()), before);
}

// A file that vanished or cannot be read after the listing is named with its message; the
// run goes on with the others and ends as failed.
TEST_F(RecursiveTest, AFileGoneOrUnreadableSinceTheListingEndsNothingElse) {
  dir_.WriteFile("SRC/a/b/gone.pas", kSource);
  dir_.WriteFile("SRC/a/b/locked.pas", kSource);
  disk().Fail(DiskOp::kOpenRead, "gone.pas", kFileNotFound);
  disk().Fail(DiskOp::kOpenRead, "locked.pas", kAccessDenied);
  test::RunResult run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.after_banner.find("\r\na/b/locked.pas\r\n\r\nFile access denied\r\n"),
            std::string::npos)
      << run.after_banner;
  EXPECT_NE(run.after_banner.find("\r\na/b/gone.pas\r\n\r\nFile not found\r\n"), std::string::npos);
  EXPECT_EQ(dir_.ReadFile("SRC/a/b/gone.pas"), kSource);
  EXPECT_EQ(dir_.ReadFile("SRC/z/p.pas"), test::FormattedText(kSource));
}

// Nothing outside the tree is read, printed or written: a link to a file or to a directory
// is left out, and a name that holds "\\" is a name like any other.
TEST_F(RecursiveTest, NoLinkIsFollowedOutOfTheTree) {
  dir_.MakeDir("OUT");
  dir_.WriteFile("OUT/secret.pas", kOther);
  dir_.MakeSymlink(dir_.PathOf("OUT/secret.pas"), "SRC/a/passwd.pas");
  dir_.MakeSymlink(dir_.PathOf("OUT"), "SRC/a/b2/out");
  dir_.MakeDir("SRC/back\\slash");
  dir_.WriteFile("SRC/back\\slash/p.pas", kSource);
  auto outside = test::TreeOf(dir_.PathOf("OUT"));
  test::RunResult run = Run({"--recursive", "--diff", "SRC/*"});
  EXPECT_EQ(run.status, kExitChanges);
  EXPECT_EQ(run.after_banner.find("passwd"), std::string::npos) << run.after_banner;
  // Shown quoted, as every name with a "\\" is.
  EXPECT_NE(run.after_banner.find("\n\"back\\\\slash/p.pas\"\r\n"), std::string::npos)
      << run.after_banner;
  run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, kExitSuccess) << run.after_banner;
  EXPECT_EQ(test::TreeOf(dir_.PathOf("OUT")), outside);
  EXPECT_EQ(dir_.List("SRC/a"),
            (Names{"b", "b2", "b3", "notes.txt", "p.BAK", "p.pas", "passwd.pas"}));
  EXPECT_EQ(dir_.ReadFile("SRC/back\\slash/p.pas"), test::FormattedText(kSource));
}

// --verbose names each link that the walk leaves out, to a directory or a matching file (a
// dangling one too), escaped as every name is; a link that matches nothing is no concern.
TEST_F(RecursiveTest, VerboseNamesEachLinkLeftOut) {
  dir_.WriteFile("OUT.pas", kOther);
  dir_.MakeSymlink(dir_.PathOf("OUT.pas"), "SRC/a/passwd.pas");
  dir_.MakeSymlink(dir_.PathOf("OUT.pas"), "SRC/a/notes.lnk");
  dir_.MakeSymlink(dir_.PathOf("nowhere"), "SRC/gone.pas");
  dir_.MakeSymlink(dir_.PathOf("SRC/a"), "SRC/a/b2/e\x1b[2J");
  const std::string links =
      "gone.pas: symbolic link, not followed\r\n"
      "a/passwd.pas: symbolic link, not followed\r\n"
      "\"a/b2/e\\033[2J\": symbolic link, not followed\r\n"
      "z/link: symbolic link, not followed\r\n";
  test::RunResult run = Run({"--recursive", "--verbose", "--check", "SRC/*"});
  EXPECT_EQ(run.status, kExitChanges);
  EXPECT_TRUE(run.after_banner.starts_with(links + "\r\n")) << run.after_banner;
  run = Run({"--recursive", "--check", "SRC/*"});
  EXPECT_EQ(run.after_banner.find("symbolic link"), std::string::npos) << run.after_banner;
  // It tells of the walk alone: without --recursive it is a bad option.
  std::ostringstream out;
  EXPECT_EQ(RunKorva({"--verbose", "SRC/*"}, out, disk()), kExitFailure);
  EXPECT_EQ(out.str(), "\r\nBad option!\r\nKORVA -h for help\r\n");
}

// A directory swapped after the listing is not entered: the run names it, escaped as every
// name is (a control character in it cannot forge a line or clear the screen), and stops.
TEST_F(RecursiveTest, ADirectorySwappedAfterTheListingIsNamedEscapedAndNotEntered) {
  const std::string forged = "e\x1b[2J\nx";
  dir_.MakeDir("SRC/" + forged);
  dir_.WriteFile("SRC/" + forged + "/p.pas", kSource);
  Run({"--recursive", "--check", "SRC/*"});
  size_t listed = 0;  // the search of the root, which comes after the whole listing
  while (disk().calls()[listed].op != DiskOp::kFindEntries) ++listed;
  NewDisk();
  std::string path = dir_.PathOf("SRC/" + forged);
  disk().AfterCall(listed + 1, [&] {
    ::rename(path.c_str(), (path + ".moved").c_str());
    ::mkdir(path.c_str(), 0755);
    dir_.WriteFile("SRC/" + forged + "/p.pas", kOther);
  });
  test::RunResult run = Run({"--recursive", "SRC/*"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\"e\\033[2J\\nx/\"\r\n\r\nPath not found\r\n");
  EXPECT_EQ(dir_.ReadFile("SRC/" + forged + "/p.pas"), kOther);
  EXPECT_EQ(dir_.ReadFile("SRC/" + forged + ".moved/p.pas"), kSource);
}

// An attacker who may write the tree swaps, after the k-th disk operation of a run, for every
// k, a directory of the tree for a link to another tree, or a file for a link to a protected
// file: neither is read or written through the link, nor is a temporary file left, and the
// other tree's korva.cfg lends no file of this one its style.
TEST(TreeAttackTest, NoSwapBetweenTwoStepsLeadsOutOfTheTree) {
  const std::string own = test::FormattedText(kSource);  // the other tree's would be -r:u's
  for (const char* swapped : {"SRC/a", "SRC/a/b", "SRC/a/p.pas", "SRC/z/p.pas"}) {
    bool swapped_once = true;
    for (size_t k = 1; swapped_once; ++k) {
      SCOPED_TRACE(std::string(swapped) + " after operation " + std::to_string(k));
      test::TempDir other;
      other.MakeDir("a");
      other.WriteFile("a/p.pas", kSource);
      other.WriteFile("protected.pas", kSource);
      other.WriteFile("a/korva.cfg", "-r:u\r\n");
      auto protected_tree = test::TreeOf(other.path());
      test::TempDir tree;
      for (const char* sub : {"SRC", "SRC/a", "SRC/a/b", "SRC/z"}) {
        tree.MakeDir(sub);
        tree.WriteFile(std::string(sub) + "/p.pas", kSource);
      }
      std::string path = tree.PathOf(swapped);
      std::string target =
          other.PathOf(std::string(swapped).ends_with(".pas") ? "protected.pas" : "a");
      swapped_once = false;
      test::FaultyDisk disk;
      disk.QueueTimes(std::vector<double>(32, 0.0));
      disk.AfterCall(k, [&] {
        ::rename(path.c_str(), (path + ".moved").c_str());
        swapped_once = ::symlink(target.c_str(), path.c_str()) == 0;
      });
      tree.Enter();
      test::RunKorvaOn(disk, {"--recursive", "SRC/*"});
      tree.Leave();
      EXPECT_EQ(test::TreeOf(other.path()), protected_tree);
      EXPECT_EQ(test::TempFilesBelow(tree.path()), std::vector<std::string>{});
      for (const auto& [name, text] : test::TreeOf(tree.path())) {
        if (name.ends_with("p.pas") && !text.starts_with("<link>")) {
          EXPECT_TRUE(text == kSource || text == own) << name << ":\n" << text;
        }
      }
    }
  }
}

TEST_F(RecursiveTest, WithoutTheOptionOnlyTheSourceDirectoryIsSearched) {
  test::RunResult run = Run({"SRC/*"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(dir_.ReadFile("SRC/a/p.pas"), kSource);
  EXPECT_EQ(run.after_banner.find("a/"), std::string::npos);
}

// A tree far deeper than the host takes in one path: each level is reached from the one above.
class DeepTreeTest : public testing::Test {
 protected:
  static constexpr int kLevels = 25;
  static constexpr size_t kNameLength = 200;

  // Opens (creating with `create`) the directory `level` levels below SRC; -1 on failure.
  int OpenLevel(int level, bool create) {
    int fd = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i <= level && fd >= 0; ++i) {
      std::string name = i == 0 ? "SRC" : std::string(kNameLength, static_cast<char>('a' + i));
      if (create) ::mkdirat(fd, name.c_str(), 0755);
      int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
  void WriteAt(int level, const std::string& name, const std::string& text) {
    int dir = OpenLevel(level, true);
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    ::close(dir);
  }
  std::string ReadAt(int level, const std::string& name) {
    int dir = OpenLevel(level, false);
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    if (fd >= 0) ::close(fd);
    ::close(dir);
    return fd < 0 ? "<missing>" : text;
  }
  // Runs the program in the test directory.
  int RunProgram(const Args& args, std::string* console) {
    pid_t pid = test::SpawnKorva(dir_.path(), args, logs_.PathOf("out"));
    int status = test::WaitForEnd(pid);
    *console = logs_.ReadFile("out");
    return status;
  }
  test::TempDir dir_;
  test::TempDir logs_;
};

TEST_F(DeepTreeTest, TheLeafFileIsCheckedAndFormatted) {
  WriteAt(kLevels, "leaf.pas", kSource);
  std::string console;
  EXPECT_EQ(RunProgram({"--recursive", "--check", "SRC/*"}, &console), kExitChanges);
  EXPECT_TRUE(console.ends_with("/leaf.pas\r\n")) << console.substr(console.size() - 100);
  EXPECT_EQ(RunProgram({"--recursive", "SRC/*"}, &console), kExitSuccess) << console;
  EXPECT_EQ(ReadAt(kLevels, "leaf.pas"), test::FormattedText(kSource));
  EXPECT_EQ(ReadAt(kLevels, "leaf.BAK"), kSource);
  EXPECT_EQ(RunProgram({"--recursive", "--check", "SRC/*"}, &console), kExitSuccess);
}

// A directory that cannot be read is named and ends the run; nothing below it is skipped in
// silence. Run as an unprivileged user, for whom the mode counts.
TEST_F(DeepTreeTest, AnUnreadableDirectoryIsNamedAndEndsTheRun) {
  WriteAt(2, "p.pas", kSource);
  int locked = OpenLevel(1, false);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::fchmod(locked, 0), 0);
  ::close(locked);
  Args args{"--recursive", "--check", "SRC/*"};
  if (::geteuid() == 0) {
    ::chmod(dir_.path().c_str(), 0755);
    args.insert(args.begin(), {"--reuid=64001", "--regid=64001", "--clear-groups", KORVA_BINARY});
  }
  pid_t pid = ::geteuid() == 0
                  ? test::SpawnProgram("/usr/bin/setpriv", dir_.path(), args, logs_.PathOf("out"))
                  : test::SpawnKorva(dir_.path(), args, logs_.PathOf("out"));
  EXPECT_EQ(test::WaitForEnd(pid), kExitFailure);
  std::string expected = "\r\n" + std::string(kNameLength, 'b') + "/\r\n\r\nFile access denied\r\n";
  EXPECT_TRUE(logs_.ReadFile("out").ends_with(expected)) << logs_.ReadFile("out");
  int reopen = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  int src = ::openat(reopen, "SRC", O_RDONLY | O_DIRECTORY);
  ::fchmodat(src, std::string(kNameLength, 'b').c_str(), 0755, 0);
  ::close(src);
  ::close(reopen);
}

}  // namespace
}  // namespace korva
