// What a formatted file keeps of the old one: owner, group, mode, extended attributes, and
// its links. The owner cases run the real program as root and as unprivileged users.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;
using test::kSource;

constexpr uid_t kOwner = 64001;  // two users without privileges and without passwd entries
constexpr uid_t kOther = 64002;
constexpr gid_t kShared = 64003;  // a group the two share
const char* const kSetpriv = "/usr/bin/setpriv";

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

// Runs the program in `dir` as it is (uid 0), or as the user `uid` through setpriv, in the
// group `group` besides its own when that is not 0.
int RunAs(uid_t uid, const test::TempDir& dir, const std::vector<std::string>& args,
          std::string* console, gid_t group = 0) {
  test::TempDir logs;
  pid_t pid;
  if (uid == 0) {
    pid = test::SpawnKorva(dir.path(), args, logs.PathOf("out"));
  } else {
    std::string id = std::to_string(uid);
    std::string groups = group != 0 ? "--groups=" + std::to_string(group) : "--clear-groups";
    std::vector<std::string> words{"--reuid=" + id, "--regid=" + id, groups, KORVA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    pid = test::SpawnProgram(kSetpriv, dir.path(), words, logs.PathOf("out"));
  }
  int status = test::WaitForEnd(pid);
  *console = logs.ReadFile("out");
  return status;
}

class OwnerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "owners can only be given away as root";
    if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to run as another user";
    ::chmod(dir_.path().c_str(), 0755);
  }
  // PROG.PAS owned by `uid` with `mode`.
  void MakeSource(uid_t uid, mode_t mode) {
    dir_.WriteFile("PROG.PAS", kSource);
    ASSERT_EQ(::chown(dir_.PathOf("PROG.PAS").c_str(), uid, uid), 0);
    ASSERT_EQ(::chmod(dir_.PathOf("PROG.PAS").c_str(), mode), 0);
  }
  // --check and the run as `uid` both end with "File access denied" for PROG.PAS and
  // change nothing.
  void ExpectRefused(uid_t uid) {
    auto before = test::TreeOf(dir_.path());
    for (bool check : {true, false}) {
      std::vector<std::string> args{"PROG"};
      if (check) args.insert(args.begin(), "--check");
      std::string console;
      EXPECT_EQ(RunAs(uid, dir_, args, &console), kExitFailure);
      EXPECT_TRUE(console.ends_with("\r\nPROG.PAS\r\n\r\nFile access denied\r\n")) << console;
      EXPECT_EQ(test::TreeOf(dir_.path()), before);
    }
  }
  test::TempDir dir_;
};

TEST_F(OwnerTest, RootKeepsTheOwnerGroupModeAndAttributesOfAUsersFile) {
  for (mode_t mode : {0600u, 0640u, 04755u}) {
    SCOPED_TRACE(mode);
    MakeSource(kOwner, mode);
    ASSERT_EQ(::setxattr(dir_.PathOf("PROG.PAS").c_str(), "user.note", "kept", 4, 0), 0);
    std::string console;
    ASSERT_EQ(RunAs(0, dir_, {"PROG"}, &console), kExitSuccess) << console;
    struct stat info = StatOf(dir_.PathOf("PROG.PAS"));
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kOwner);
    // The owner granted setuid, and the file is still the owner's.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(AttributeOf(dir_.PathOf("PROG.PAS"), "user.note"), "kept");
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource));
    EXPECT_EQ(StatOf(dir_.PathOf("PROG.BAK")).st_uid, kOwner);
    std::filesystem::remove(dir_.PathOf("PROG.BAK"));
  }
}

// A hard-linked file keeps its inode (rewritten in place), and its backup copy, made by root,
// still belongs to the file's owner with the file's mode, so the owner can read it.
TEST_F(OwnerTest, RootGivesABackupCopyTheOwnerGroupAndModeOfItsSource) {
  MakeSource(kOwner, 0640);
  ASSERT_EQ(::link(dir_.PathOf("PROG.PAS").c_str(), dir_.PathOf("PROG.LNK").c_str()), 0);
  ino_t inode = StatOf(dir_.PathOf("PROG.PAS")).st_ino;
  std::string console;
  ASSERT_EQ(RunAs(0, dir_, {"PROG"}, &console), kExitSuccess) << console;
  EXPECT_EQ(StatOf(dir_.PathOf("PROG.PAS")).st_ino, inode);
  EXPECT_EQ(dir_.ReadFile("PROG.LNK"), test::FormattedText(kSource));
  struct stat backup = StatOf(dir_.PathOf("PROG.BAK"));
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  EXPECT_EQ(backup.st_nlink, 1u);
  EXPECT_EQ(backup.st_uid, kOwner);
  EXPECT_EQ(backup.st_gid, kOwner);
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
}

// A user who may write the directory but not the file may not take it over: the name would
// get a file of that user's own, and the owner would lose it.
TEST_F(OwnerTest, AFileTheUserMayNotWriteIsRefusedWhateverTheDirectoryAllows) {
  ::chmod(dir_.path().c_str(), 0777);
  for (mode_t mode : {0644u, 04755u}) {
    SCOPED_TRACE(mode);
    MakeSource(kOwner, mode);
    ExpectRefused(kOther);
    EXPECT_EQ(StatOf(dir_.PathOf("PROG.PAS")).st_uid, kOwner);
  }
}

// In a shared group directory a member may write a colleague's group-writable file: the file
// is rewritten in place and stays the colleague's, and the backup copy gets its group and
// mode (the owner only root could give). The kernel drops setuid as another user writes.
TEST_F(OwnerTest, AGroupMemberRewritesAColleaguesFileInPlace) {
  ASSERT_EQ(::chown(dir_.path().c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 02775), 0);
  for (mode_t mode : {0664u, 04775u}) {
    SCOPED_TRACE(mode);
    dir_.WriteFile("PROG.PAS", kSource);
    ASSERT_EQ(::chown(dir_.PathOf("PROG.PAS").c_str(), kOwner, kShared), 0);
    ASSERT_EQ(::chmod(dir_.PathOf("PROG.PAS").c_str(), mode), 0);
    ino_t inode = StatOf(dir_.PathOf("PROG.PAS")).st_ino;
    std::string console;
    ASSERT_EQ(RunAs(kOther, dir_, {"PROG"}, &console, kShared), kExitSuccess) << console;
    struct stat info = StatOf(dir_.PathOf("PROG.PAS"));
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, mode & 0777);
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource));
    struct stat backup = StatOf(dir_.PathOf("PROG.BAK"));
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
    EXPECT_NE(backup.st_ino, inode);
    EXPECT_EQ(backup.st_gid, kShared);
    EXPECT_EQ(backup.st_mode & 07777, mode & 0777);
    EXPECT_EQ(test::TempFilesBelow(dir_.path()), Names{});
    std::filesystem::remove(dir_.PathOf("PROG.BAK"));
  }
}

// In a sticky directory (as /tmp) another user's old backup cannot be replaced: --check says
// so as the run does, and neither touches a file.
TEST_F(OwnerTest, AForeignBackupInAStickyDirectoryIsPredicted) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
  MakeSource(kOther, 0644);
  dir_.WriteFile("PROG.BAK", "someone else's");
  ASSERT_EQ(::chown(dir_.PathOf("PROG.BAK").c_str(), kOwner, kOwner), 0);
  ExpectRefused(kOther);
}

TEST_F(OwnerTest, WhatTheUserMayNotDoChangesNothing) {
  struct Case {
    const char* what;
    mode_t dir_mode;
    mode_t file_mode;
  };
  const Case cases[] = {{"read-only directory", 0555, 0644}, {"unreadable source", 0755, 0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(dir_.path().c_str(), kOwner, kOwner), 0);
    MakeSource(kOwner, c.file_mode);
    ::chmod(dir_.path().c_str(), c.dir_mode);
    ExpectRefused(kOwner);
    ::chmod(dir_.path().c_str(), 0755);
  }
}

TEST_F(OwnerTest, AFormattedFileInAReadOnlyDirectoryNeedsNoWrite) {
  ASSERT_EQ(::chown(dir_.path().c_str(), kOwner, kOwner), 0);
  dir_.WriteFile("PROG.PAS", test::FormattedText(kSource));
  ASSERT_EQ(::chown(dir_.PathOf("PROG.PAS").c_str(), kOwner, kOwner), 0);
  ::chmod(dir_.path().c_str(), 0555);
  auto before = test::TreeOf(dir_.path());
  for (const char* mode : {"--check", "-k"}) {
    std::string console;
    EXPECT_EQ(RunAs(kOwner, dir_, {mode, "PROG"}, &console), kExitSuccess) << console;
    EXPECT_EQ(test::TreeOf(dir_.path()), before);
  }
  ::chmod(dir_.path().c_str(), 0755);
}

// Through a symbolic link the file it leads to gets the new text and the link stays; a file
// with several names is rewritten in place, so that every name gives the new text.
TEST(LinkTest, LinksStayAndEveryNameGivesTheNewText) {
  test::TempDir dir;
  dir.MakeDir("real");
  dir.MakeDir("src");
  dir.WriteFile("real/TARGET.PAS", kSource);
  dir.MakeSymlink("../real/TARGET.PAS", "src/LINK.PAS");
  dir.WriteFile("src/HARD.PAS", test::kOther);
  ASSERT_EQ(::link(dir.PathOf("src/HARD.PAS").c_str(), dir.PathOf("real/OTHER.TXT").c_str()), 0);
  ino_t hard_inode = StatOf(dir.PathOf("src/HARD.PAS")).st_ino;
  std::string console;
  ASSERT_EQ(RunAs(0, dir, {"src/*"}, &console), kExitSuccess) << console;

  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("src/LINK.PAS")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.PathOf("src/LINK.PAS")), "../real/TARGET.PAS");
  EXPECT_EQ(dir.ReadFile("real/TARGET.PAS"), test::FormattedText(kSource));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.PathOf("src/LINK.BAK")));
  EXPECT_EQ(dir.ReadFile("src/LINK.BAK"), kSource);

  std::string hard_formatted = test::FormattedText(test::kOther);
  EXPECT_EQ(dir.ReadFile("src/HARD.PAS"), hard_formatted);
  EXPECT_EQ(dir.ReadFile("real/OTHER.TXT"), hard_formatted);
  EXPECT_EQ(StatOf(dir.PathOf("src/HARD.PAS")).st_ino, hard_inode);
  EXPECT_EQ(StatOf(dir.PathOf("src/HARD.PAS")).st_nlink, 2u);
  // Its backup is a copy of its own, not a third name of the rewritten file.
  EXPECT_EQ(dir.ReadFile("src/HARD.BAK"), test::kOther);
  EXPECT_EQ(StatOf(dir.PathOf("src/HARD.BAK")).st_nlink, 1u);
  EXPECT_EQ(test::TempFilesBelow(dir.path()), Names{});
}

// A link to a file on another file system: the backup cannot be a second name of the old
// file there, so it is a copy, and the target is still replaced in one step beside itself.
TEST(LinkTest, TargetOnAnotherFileSystemGetsACopyAsBackup) {
  struct stat shm, tmp;
  if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char elsewhere[] = "/dev/shm/korva-link-XXXXXX";
  ASSERT_NE(::mkdtemp(elsewhere), nullptr);
  std::string target = std::string(elsewhere) + "/TARGET.PAS";
  std::ofstream(target, std::ios::binary) << kSource;
  test::TempDir dir;
  dir.MakeSymlink(target, "LINK.PAS");
  std::string console;
  EXPECT_EQ(RunAs(0, dir, {"LINK"}, &console), kExitSuccess) << console;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("LINK.PAS")));
  EXPECT_EQ(dir.ReadFile("LINK.BAK"), kSource);
  std::string formatted;
  {
    std::ifstream in(target, std::ios::binary);
    formatted.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(formatted, test::FormattedText(kSource));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, Names{"TARGET.PAS"});
  std::filesystem::remove_all(elsewhere);
}

}  // namespace
}  // namespace korva
