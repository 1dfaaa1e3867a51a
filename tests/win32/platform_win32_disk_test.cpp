// The Windows host layer against the real file system (run under Wine in CI).
#include <windows.h>
//
#include <gtest/gtest.h>

#include <string>

#include "platform/command_line.h"
#include "platform/disk_interface.h"
#include "platform/subdirectories.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

class Win32DiskTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }

  std::string ReadAll(const std::string& path) {
    auto handle = disk_.OpenRead(path);
    if (handle == nullptr) return "<none>";
    std::string text;
    char buf[5];
    for (long n; (n = handle->Read(buf, sizeof buf)) > 0;) text.append(buf, n);
    EXPECT_EQ(handle->Close(), 0);
    return text;
  }

  void WriteNew(const std::string& path, const std::string& text) {
    auto handle = disk_.CreateExclusive(path);
    ASSERT_NE(handle, nullptr) << path;
    EXPECT_EQ(handle->Write(text.data(), text.size()), 0);
    EXPECT_EQ(handle->Close(), 0);
  }

  bool ReadOnly(const std::string& name) {
    std::wstring wide;
    WideFromUtf8(dir_.PathOf(name), &wide);
    return ::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY;
  }

  void MakeReadOnly(const std::string& name) {
    std::wstring wide;
    WideFromUtf8(dir_.PathOf(name), &wide);
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  }

  void ClearReadOnly(const std::string& name) {
    std::wstring wide;
    WideFromUtf8(dir_.PathOf(name), &wide);
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  }

  test::TempDir dir_;
  RealDiskInterface disk_;
};

TEST_F(Win32DiskTest, FilesKeepTheirBytesAndFailWithDosCodes) {
  WriteNew("a.pas", "begin\r\nend.\x1A\n");
  EXPECT_EQ(ReadAll("a.pas"), "begin\r\nend.\x1A\n");
  dir_.MakeDir("sub");
  struct Case {
    const char* path;
    uint16_t code;
  } cases[] = {
      {"sub", 5},                               // a directory is no text
      {"NUL", 5},                               // nor is a device
      {"missing.pas", 2},                       // missing file
      {"nodir\\x.pas", 3}, {"nodir/x.pas", 3},  // missing directory on the way, either separator
      {"bad\xFF.pas", 3},                       // no UTF-8: no name of the host, never another file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_.OpenRead(c.path), nullptr) << c.path;
    EXPECT_EQ(disk_.IoResult(), c.code) << c.path;
  }
}

TEST_F(Win32DiskTest, CreateIsExclusiveAndRenameNeverReplaces) {
  WriteNew("old.pas", "old");
  EXPECT_EQ(disk_.CreateExclusive("old.pas"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 5);
  WriteNew("new.pas", "new");
  disk_.Rename("new.pas", "OLD.PAS");  // the same name to Windows
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(ReadAll("old.pas"), "old");
  EXPECT_EQ(ReadAll("new.pas"), "new");
  disk_.Rename("missing", "x");
  EXPECT_EQ(disk_.IoResult(), 2);
  disk_.Rename("new.pas", "moved.pas");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(dir_.List(), (Names{"moved.pas", "old.pas"}));
  disk_.Erase("moved.pas");
  disk_.Erase("moved.pas");
  EXPECT_EQ(disk_.IoResult(), 2);
}

// A read-only file is formatted as on POSIX hosts (erased between passes, its old backup
// replaced), and its text keeps the attribute.
TEST_F(Win32DiskTest, ReadOnlyAttributeIsKeptAndDoesNotStopErasing) {
  WriteNew("src.pas", "src");
  MakeReadOnly("src.pas");
  {
    auto from = disk_.OpenRead("src.pas");
    auto to = disk_.CreateExclusive("tmp.$$$");
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(disk_.CopyPermissions(*from, *to));
    to->Close();
  }
  EXPECT_TRUE(ReadOnly("tmp.$$$"));
  disk_.Erase("src.pas");
  EXPECT_EQ(disk_.IoResult(), 0);
  disk_.Rename("tmp.$$$", "src.pas");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_TRUE(ReadOnly("src.pas"));
}

// The steps that put a formatted text in place.
TEST_F(Win32DiskTest, BackupLinkReplaceAndOverwrite) {
  WriteNew("src.pas", "old text");
  auto source = disk_.OpenRead("src.pas");
  ASSERT_NE(source, nullptr);
  FileStamp read = source->Stamp();
  ASSERT_TRUE(read.valid);
  EXPECT_EQ(read.links, 1u);
  EXPECT_TRUE(read.SameFile(disk_.StampOf("src.pas")));
  // The backup: a second name of the very file, then a plain copy where no link is wanted.
  std::string link, copy;
  disk_.SaveCopy(*source, "", &link, true);
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(disk_.StampOf("src.pas").links, 2u);
  disk_.SaveCopy(*source, "", &copy, false);
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_NE(link, copy);
  EXPECT_EQ(ReadAll(copy), "old text");
  EXPECT_FALSE(read.SameFile(disk_.StampOf(copy)));
  source->Close();
  disk_.Rename(link, "link.$$$");
  disk_.Rename(copy, "copy.$$$");
  ASSERT_EQ(disk_.IoResult(), 0);
  // A file with two names is rewritten in place: both see the new text; a file that is not
  // the one read is left alone.
  // A read-only one too, through a mark cleared for the rewrite and put back.
  WriteNew("new.$$$", "new");
  MakeReadOnly("src.pas");
  EXPECT_FALSE(disk_.Overwrite("new.$$$", nullptr, "src.pas", disk_.StampOf("copy.$$$")));
  EXPECT_EQ(ReadAll("link.$$$"), "old text");
  EXPECT_TRUE(disk_.Overwrite("new.$$$", nullptr, "src.pas", read));
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(ReadAll("link.$$$"), "new");
  EXPECT_TRUE(ReadOnly("src.pas"));
  EXPECT_TRUE(ReadOnly("link.$$$"));
  ClearReadOnly("src.pas");
  EXPECT_FALSE(read.SameFile(disk_.StampOf("src.pas")));
  // Replacing, also over a read-only file, which then has the replacing file's attributes.
  MakeReadOnly("link.$$$");
  disk_.Replace("copy.$$$", "link.$$$");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(ReadAll("link.$$$"), "old text");
  EXPECT_FALSE(ReadOnly("link.$$$"));
  disk_.Replace("missing", "link.$$$");
  EXPECT_EQ(disk_.IoResult(), 2);
  EXPECT_EQ(ReadAll("link.$$$"), "old text");
  EXPECT_EQ(disk_.FileBehind("src.pas"), "src.pas");
  EXPECT_EQ(disk_.StampOf("missing").valid, false);
  EXPECT_EQ(disk_.IoResult(), 2);
  EXPECT_EQ(disk_.CheckReplaceable("src.pas", "src.bak"), 0);
  EXPECT_EQ(disk_.CheckReplaceable("nodir\\src.pas", "src.bak"), 3);
}

// What a run predicts it would meet is looked at in the directory held, not the one the name
// leads to now: here the current directory changes after the hold, and its "sub" has a
// directory under the backup name.
TEST_F(Win32DiskTest, CheckReplaceableLooksThroughTheHeldDirectory) {
  dir_.MakeDir("sub");
  dir_.WriteFile("sub\\a.pas", "a");
  dir_.MakeDir("elsewhere");
  dir_.MakeDir("elsewhere\\sub");
  dir_.MakeDir("elsewhere\\sub\\a.BAK");
  EXPECT_EQ(disk_.CheckReplaceable("sub\\a.pas", "sub\\a.BAK"), 0);
  ASSERT_EQ(disk_.HoldDirectory("sub"), 0);
  disk_.ChangeDir("elsewhere");
  ASSERT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(disk_.CheckReplaceable("sub\\a.pas", "sub\\a.BAK"), 0);
  disk_.ReleaseDirectory("sub");
  EXPECT_EQ(disk_.CheckReplaceable("sub\\a.pas", "sub\\a.BAK"), 5);
  disk_.ChangeDir(dir_.path());
  // A backup name longer than the volume allows: the install could not give it.
  std::string name(250, 'n');
  dir_.WriteFile("sub\\" + name + ".pa", "a");
  EXPECT_NE(disk_.CheckReplaceable("sub\\" + name + ".pa", "sub\\" + name + ".pa.BAK"), 0);
  EXPECT_EQ(disk_.CheckReplaceable("sub\\" + name + ".pas", "sub\\" + name + ".BAK"), 0);
}

// A task of a pool works in the directory it was given, whatever is current since, and notes
// its private files in the run's registry, whose clean-up erases them.
TEST_F(Win32DiskTest, ATaskWorksInItsOwnDirectory) {
  dir_.MakeDir("sub");
  dir_.WriteFile("sub\\a.pas", "in sub");
  dir_.WriteFile("a.pas", "on top");
  disk_.ChangeDir("sub");
  std::unique_ptr<DiskInterface> task = disk_.ForTask(-1);
  ASSERT_NE(task, nullptr);
  disk_.ChangeDir("..");
  ASSERT_EQ(disk_.IoResult(), 0);
  auto file = task->OpenRead("a.pas");
  ASSERT_NE(file, nullptr);
  char buf[16];
  EXPECT_EQ(std::string(buf, file->Read(buf, sizeof buf)), "in sub");
  file->Close();
  // Made while "." is held, the task's own directory.
  std::string made;
  auto temporary = task->CreateTemporary("", &made);
  ASSERT_NE(temporary, nullptr);
  temporary->Close();
  EXPECT_EQ(dir_.List("sub"), (Names{made, "a.pas"}));
  task->Rename(made, "b.pas");
  EXPECT_EQ(task->IoResult(), 0);
  EXPECT_EQ(dir_.List("sub"), (Names{"a.pas", "b.pas"}));
  temporary = task->CreateTemporary("", &made);
  ASSERT_NE(temporary, nullptr);
  temporary->Close();
  task->EraseTemporaries();  // a task's files are the run's
  EXPECT_EQ(dir_.List("sub").size(), 3u);
  disk_.EraseTemporaries();
  EXPECT_EQ(dir_.List("sub"), (Names{"a.pas", "b.pas"}));
  EXPECT_EQ(dir_.List(), (Names{"a.pas", "sub"}));
}

// A further reader of an open file reads that very file from its start, with a position of its
// own, whatever its name leads to by now.
TEST_F(Win32DiskTest, ReadAgainReadsTheOpenFileWhateverItsNameLeadsTo) {
  WriteNew("src.pas", "old text");
  auto source = disk_.OpenRead("src.pas");
  ASSERT_NE(source, nullptr);
  disk_.Rename("src.pas", "moved.pas");
  WriteNew("src.pas", "another");
  char buf[4];
  ASSERT_EQ(source->Read(buf, 4), 4);
  auto again = source->ReadAgain();
  ASSERT_NE(again, nullptr);
  std::string text, rest;
  for (long n; (n = again->Read(buf, 3)) > 0;) {
    text.append(buf, n);
    ASSERT_EQ(source->Read(buf, 1), 1);
    rest += buf[0];
  }
  EXPECT_EQ(text, "old text");
  EXPECT_EQ(rest, "tex");
  EXPECT_EQ(again->Stamp().inode, disk_.StampOf("moved.pas").inode);
  EXPECT_EQ(again->Close(), 0);
}

// The clean-up erases the temporary files that are still there, wherever the run went since.
TEST_F(Win32DiskTest, EraseTemporariesErasesWhatWasNotGivenAway) {
  dir_.MakeDir("sub");
  WriteNew("kept.$$$", "");
  disk_.Rename("kept.$$$", "kept.pas");
  WriteNew("sub\\left.$$$", "");
  WriteNew("left.$$$", "");
  disk_.ChangeDir("sub");
  disk_.EraseTemporaries();
  EXPECT_EQ(dir_.List(), (Names{"kept.pas", "sub"}));
  EXPECT_EQ(dir_.List("sub"), Names{});
  std::string scratch = disk_.ScratchDir();
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(scratch, &wide));
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      << scratch;
}

TEST_F(Win32DiskTest, SearchMatchesWithoutCaseInAscendingByteOrder) {
  for (const char* name : {"b.pas", "A.PAS", "c.Pas", "d.txt", "Ärger.pas"})
    dir_.WriteFile(name, "1234");
  dir_.MakeDir("dir.pas");
  std::vector<DirEntry> entries;
  ASSERT_EQ(disk_.FindEntries("*.PAS", &entries), 0);
  Names names;
  for (const DirEntry& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(names, (Names{"A.PAS", "b.pas", "c.Pas", "dir.pas", "Ärger.pas"}));
  EXPECT_EQ(entries[0].size, 4);
  EXPECT_EQ(entries[3].size, 0);  // a directory
  EXPECT_EQ(disk_.EntrySize("Ärger.pas"), 4);
  EXPECT_EQ(disk_.EntrySize("missing"), 0);
  EXPECT_EQ(ReadAll("Ärger.pas"), "1234");
  EXPECT_EQ(disk_.FindEntries("*.inc", &entries), 18);
  EXPECT_TRUE(entries.empty());
}

TEST_F(Win32DiskTest, SubdirectoriesLeaveOutFilesAndDottedOnes) {
  for (const char* name : {"b", "A", ".git", "Ωmega"}) dir_.MakeDir(name);
  dir_.WriteFile("file", "");
  Names names;
  ASSERT_EQ(ListSubdirectories(dir_.path(), &names), 0);
  EXPECT_EQ(names, (Names{"A", "b", "Ωmega"}));
}

// Drives as on DOS: each keeps its current directory; only a drive that does not exist is 15.
TEST_F(Win32DiskTest, DrivesKeepTheirCurrentDirectories) {
  std::string start = disk_.GetCurrentDir();
  ASSERT_GE(start.size(), 3u);
  EXPECT_EQ(start.substr(1, 2), ":\\");
  EXPECT_EQ(start, dir_.path());
  dir_.MakeDir("sub");
  char drive = start[0];
  // The other drive of every Wine prefix: Z: for the root of the host.
  char other = (drive | 0x20) == 'z' ? 'C' : 'Z';
  disk_.ChangeDir(std::string(1, other) + ":\\");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(disk_.GetCurrentDir(), std::string(1, other) + ":\\");
  // "X:sub" is "sub" in X's own current directory, "X:" that directory itself.
  disk_.ChangeDir(std::string(1, drive) + ":sub");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(disk_.GetCurrentDir(), start + "\\sub");
  disk_.ChangeDir(std::string(1, other) + ":");
  EXPECT_EQ(disk_.GetCurrentDir(), std::string(1, other) + ":\\");
  disk_.ChangeDir(std::string(1, drive) + ":");
  EXPECT_EQ(disk_.GetCurrentDir(), start + "\\sub");
  disk_.ChangeDir(start);
  disk_.ChangeDir("");
  EXPECT_EQ(disk_.GetCurrentDir(), start);

  DWORD drives = ::GetLogicalDrives();
  char missing = 0;
  for (char letter = 'Y'; letter > 'C' && missing == 0; --letter)
    if (!((drives >> (letter - 'A')) & 1)) missing = letter;
  ASSERT_NE(missing, 0);
  for (std::string dir : {std::string(1, missing) + ":\\src", std::string(1, missing) + ":"}) {
    disk_.ChangeDir(dir);
    EXPECT_EQ(disk_.IoResult(), 15) << dir;
  }
  disk_.ChangeDir("nosuch");
  EXPECT_EQ(disk_.IoResult(), 3);
  dir_.WriteFile("file", "");
  disk_.ChangeDir("file");
  EXPECT_EQ(disk_.IoResult(), 3);
  EXPECT_EQ(disk_.GetCurrentDir(), start);
}

TEST_F(Win32DiskTest, TimeOfDayHasWholeHundredths) {
  double now = disk_.TimeOfDay();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 86400.0);
  double hundredths = now * 100.0;
  EXPECT_NEAR(hundredths, static_cast<double>(static_cast<long>(hundredths + 0.5)), 1e-6);
}

TEST(Win32ErrorMapTest, WindowsErrorsAsDosCodes) {
  struct Case {
    DWORD error;
    bool writing;
    uint16_t code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, false, 2},
      {ERROR_PATH_NOT_FOUND, false, 3},
      {ERROR_INVALID_NAME, false, 3},
      {ERROR_TOO_MANY_OPEN_FILES, false, 4},
      {ERROR_ACCESS_DENIED, true, 5},
      {ERROR_SHARING_VIOLATION, false, 5},
      {ERROR_FILE_EXISTS, true, 5},
      {ERROR_ALREADY_EXISTS, true, 5},
      {ERROR_OUTOFMEMORY, false, 8},
      {ERROR_INVALID_DRIVE, false, 15},
      {ERROR_NO_MORE_FILES, false, 18},
      {ERROR_WRITE_PROTECT, true, 150},
      {ERROR_NOT_READY, false, 152},
      {ERROR_DISK_FULL, true, 101},
      {ERROR_HANDLE_DISK_FULL, true, 101},
      {ERROR_CRC, false, 100},
      {ERROR_CRC, true, 101},
      {ERROR_INVALID_FUNCTION, false, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCodeFromWin32(c.error, c.writing), c.code) << c.error;
  EXPECT_EQ(DirectoryCodeFromWin32(ERROR_FILE_NOT_FOUND), 3);
}

TEST(WideTextTest, NamesRoundTripAndMalformedTextIsRefused) {
  std::wstring wide;
  for (std::string text :
       {std::string(""), std::string("plain.pas"), std::string("Ärger Ωmega.pas"),
        std::string("\xF0\x9F\x98\x80.pas"), std::string("\xED\xA0\x80x")}) {
    ASSERT_TRUE(WideFromUtf8(text, &wide)) << text;
    EXPECT_EQ(Utf8FromWide(wide), text);
  }
  EXPECT_TRUE(WideFromUtf8("\xF0\x9F\x98\x80", &wide));
  EXPECT_EQ(wide, std::wstring(L"\xD83D\xDE00"));
  // Truncated, stray continuation, overlong, beyond U+10FFFF, a pair spelled as two halves.
  for (const char* bad :
       {"\xC3", "\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xED\xA0\xBD\xED\xB8\x80"})
    EXPECT_FALSE(WideFromUtf8(bad, &wide)) << bad;
}

}  // namespace
}  // namespace korva
