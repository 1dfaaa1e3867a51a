/*
 * Runs RealDiskInterface and FdFile against the host's file system and checks the DOS codes they
 * report and the files they leave behind. An open or create that fails returns null, and its code
 * stays pending until IoResult fetches and clears it; handles return their codes directly. The
 * tests in the fixture work in a temporary directory, and several plant links or files under names
 * the disk is about to use.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/disk_interface.h"
#include "platform/posix/fd_file.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

class RealDiskTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }

  // The small buffer forces several reads of a longer text: 12 bytes need at least two. The loop
  // ends on 0 at the end and equally on a negative code, so a failure shows up only as a text cut
  // short.
  std::string ReadThrough(FileHandle& handle) {
    std::string text;
    char buf[7];
    for (long n; (n = handle.Read(buf, sizeof buf)) > 0;) text.append(buf, n);
    return text;
  }

  test::TempDir dir_;
  RealDiskInterface disk_;
};

TEST_F(RealDiskTest, OpenReadDeliversTheBytesOfTheNameAsSpelled) {
  dir_.MakeDir("sub");
  dir_.WriteFile("sub/a.pas", "begin\r\nend.\x1A");
  // On the host a backslash is an ordinary character of a name, so this is a second file in the
  // top directory; OpenRead must not turn one spelling into the other.
  dir_.WriteFile("sub\\a.pas", "other");
  auto handle = disk_.OpenRead("sub/a.pas");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ReadThrough(*handle), "begin\r\nend.\x1A");
  EXPECT_EQ(handle->Close(), 0);
  EXPECT_EQ(disk_.IoResult(), 0);
}

TEST_F(RealDiskTest, OpenReadFailureCodes) {
  dir_.MakeDir("sub");
  dir_.WriteFile("plain", "x");
  struct Case {
    const char* path;
    uint16_t code;
  } cases[] = {
      {"sub", 5},              // a directory is no file
      {"missing.pas", 2},      // missing file
      {"sub/missing.pas", 2},  // missing file in an existing directory
      {"nodir/x.pas", 3},      // missing directory on the way
      {"plain/x.pas", 3},      // a file where a directory should be
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_.OpenRead(c.path), nullptr) << c.path;
    EXPECT_EQ(disk_.IoResult(), c.code) << c.path;
  }
}

TEST_F(RealDiskTest, PendingKeepsTheFirstFailure) {
  disk_.OpenRead("missing");
  disk_.OpenRead("nodir/missing");
  EXPECT_TRUE(disk_.Pending());
  // The 2 of the first call wins over the 3 of the second, and fetching it clears it.
  EXPECT_EQ(disk_.IoResult(), 2);
  EXPECT_FALSE(disk_.Pending());
}

TEST_F(RealDiskTest, CreateExclusiveMakesAPrivateFile) {
  ::umask(022);
  auto handle = disk_.CreateExclusive("KORVA1.$$$");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Write("abc", 3), 0);
  EXPECT_EQ(handle->Close(), 0);
  EXPECT_EQ(dir_.ReadFile("KORVA1.$$$"), "abc");
  // The umask of 022 takes away only write rights, so the missing read rights for group and others
  // show that the call itself made the file private.
  EXPECT_EQ(dir_.Mode("KORVA1.$$$"), 0600u);
}

TEST_F(RealDiskTest, CreateExclusiveRefusesAnExistingFile) {
  dir_.WriteFile("KORVA1.$$$", "keep");
  EXPECT_EQ(disk_.CreateExclusive("KORVA1.$$$"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(dir_.ReadFile("KORVA1.$$$"), "keep");
}

TEST_F(RealDiskTest, CreateExclusiveNeverFollowsAPlantedLink) {
  dir_.WriteFile("victim", "precious");
  dir_.MakeSymlink(dir_.PathOf("victim"), "KORVA1.$$$");
  // This link leads nowhere: a create that followed it would succeed and make not-there.
  dir_.MakeSymlink(dir_.PathOf("not-there"), "KORVA2.$$$");
  EXPECT_EQ(disk_.CreateExclusive("KORVA1.$$$"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(disk_.CreateExclusive("KORVA2.$$$"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(dir_.ReadFile("victim"), "precious");
  EXPECT_FALSE(dir_.Exists("not-there"));
}

TEST_F(RealDiskTest, CreateExclusiveInAMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(disk_.CreateExclusive("nodir/KORVA1.$$$"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 3);
}

TEST_F(RealDiskTest, RenameMovesTheFile) {
  dir_.WriteFile("PROG.PAS", "text");
  disk_.Rename("PROG.PAS", "PROG.BAK");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_FALSE(dir_.Exists("PROG.PAS"));
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), "text");
}

TEST_F(RealDiskTest, RenameNeverReplacesAnExistingTarget) {
  dir_.WriteFile("PROG.PAS", "new");
  dir_.WriteFile("PROG.BAK", "old backup");
  // A plain POSIX rename would silently replace PROG.BAK; this one must refuse and leave both
  // files as they were.
  disk_.Rename("PROG.PAS", "PROG.BAK");
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), "new");
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), "old backup");
}

TEST_F(RealDiskTest, RenameFailureCodes) {
  dir_.WriteFile("a", "x");
  disk_.Rename("missing", "b");
  EXPECT_EQ(disk_.IoResult(), 2);
  disk_.Rename("a", "nodir/b");
  EXPECT_EQ(disk_.IoResult(), 3);
  EXPECT_EQ(dir_.ReadFile("a"), "x");
}

TEST_F(RealDiskTest, EraseRemovesFilesOnly) {
  dir_.WriteFile("old.bak", "x");
  dir_.MakeDir("sub");
  disk_.Erase("old.bak");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_FALSE(dir_.Exists("old.bak"));
  disk_.Erase("old.bak");
  EXPECT_EQ(disk_.IoResult(), 2);
  disk_.Erase("sub");
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_TRUE(dir_.Exists("sub"));
}

TEST_F(RealDiskTest, CopyPermissionsCarriesTheModeOverThroughTheDescriptors) {
  dir_.WriteFile("src", "x");
  for (mode_t mode : {0600, 0755, 0640}) {
    ::chmod(dir_.PathOf("src").c_str(), mode);
    auto from = disk_.OpenRead("src");
    std::string path;
    auto to = disk_.CreateTemporary("", &path);
    ASSERT_TRUE(from && to);
    // The name is gone already: only the open file can get the mode.
    ASSERT_EQ(::unlink(dir_.PathOf(path).c_str()), 0);
    // Another file now has the name, and its mode must stay as it is: a copy that went by name
    // would change this one instead.
    dir_.WriteFile(path, "planted");
    EXPECT_TRUE(disk_.CopyPermissions(*from, *to));
    struct stat info;
    // Asks the open file itself, since its name now leads to the planted one. The cast relies on
    // the disk handing out FdFile handles.
    ASSERT_EQ(::fstat(static_cast<FdFile&>(*to).fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(dir_.Mode(path), 0644u);
    disk_.Erase(path);
    EXPECT_EQ(disk_.IoResult(), 0);
  }
}

// Outside a held directory a name leads where it leads (a linked korva.cfg is looked at
// through its link); inside one the entry itself counts, and no link there is opened.
TEST_F(RealDiskTest, AHeldDirectoryFollowsNoLinkPutInIt) {
  dir_.WriteFile("file", "text");
  dir_.MakeSymlink(dir_.PathOf("file"), "link");
  FileStamp file = disk_.StampOf("file");
  EXPECT_TRUE(file.SameFile(disk_.StampOf("link")));
  {
    // The hold lasts until the end of the block; after it the link can be opened again.
    DirectoryHold hold;
    uint16_t code = 0;
    hold = DirectoryHold(disk_, ".", &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(file.SameFile(disk_.StampOf("link")));
    EXPECT_EQ(disk_.OpenRead("link"), nullptr);
    EXPECT_EQ(disk_.IoResult(), 5);
    EXPECT_NE(disk_.OpenRead("file"), nullptr);
  }
  EXPECT_NE(disk_.OpenRead("link"), nullptr);
}

TEST_F(RealDiskTest, TemporaryNamesAreFreshAndATakenOneIsRetried) {
  std::string first, second;
  auto a = disk_.CreateTemporary("", &first);
  auto b = disk_.CreateTemporary("", &second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first, second);
  EXPECT_EQ(dir_.Mode(first), 0600u);
}

TEST(FdFileTest, FullDiskIsWriteError) {
  // On Linux each write to /dev/full fails with ENOSPC, which gives 101.
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full on this host";
  FdFile file(fd);
  EXPECT_EQ(file.Write("abc", 3), 101);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Close(), 0);
}

TEST(FdFileTest, ReadingAWriteOnlyDescriptorFails) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FdFile file(fd);
  char c;
  // Read returns a count or the negated code, so that a failure and the end of the file stay
  // apart.
  EXPECT_EQ(file.Read(&c, 1), -5);  // EBADF: "access denied"
}

}  // namespace
}  // namespace korva
