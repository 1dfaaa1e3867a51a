// Whole runs on Windows: drive-letter paths, trees and read-only files.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formatter/engine.h"
#include "frontend/reporter.h"
#include "platform/win32/wide_text.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;
using test::kOther;
using test::kSource;

class Win32RunTest : public test::RunTest {
 protected:
  std::string Stats(const std::string& text) {
    return test::StatsLine(text.size(), test::FormattedText(text).size());
  }
};

TEST_F(Win32RunTest, DriveLetterPathsReachTheirDirectory) {
  dir_.MakeDir("Sub");
  dir_.WriteFile("Sub\\prog.pas", kSource);
  // The drive and directory of the test's own directory, its root, and the drive alone.
  std::string drive = dir_.path().substr(0, 2);
  for (std::string pattern :
       {dir_.path() + "\\SUB\\PROG", drive + dir_.path().substr(2) + "/sub/*"}) {
    SCOPED_TRACE(pattern);
    dir_.WriteFile("Sub\\prog.pas", kSource);
    test::RunResult run = Run({pattern});
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner, "\r\nprog.pas\r\n" + Stats(kSource));
    EXPECT_EQ(dir_.ReadFile("Sub\\prog.pas"), test::FormattedText(kSource));
    EXPECT_EQ(dir_.ReadFile("Sub\\prog.BAK"), kSource);
  }
  // "D:name" is a name in the drive's current directory: here the test's own.
  dir_.WriteFile("here.pas", kOther);
  test::RunResult run = Run({drive + "here"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner, "\r\nhere.pas\r\n" + Stats(kOther));
}

TEST_F(Win32RunTest, ADriveThatDoesNotExistIsCode15) {
  DWORD drives = ::GetLogicalDrives();
  char missing = 0;
  for (char letter = 'Y'; letter > 'C' && missing == 0; --letter)
    if (!((drives >> (letter - 'A')) & 1)) missing = letter;
  ASSERT_NE(missing, 0);
  test::RunResult run = Run({std::string(1, missing) + ":\\src\\prog"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nIO Error Code 15\r\n");
}

// A read-only source is formatted in all three passes and stays read-only; a second run that
// changes it again replaces its read-only backup. A text above the in-memory bound streams
// through private files, and its new file gets the mark as well.
TEST_F(Win32RunTest, ReadOnlySourceIsFormattedAndStaysReadOnly) {
  for (int64_t bound : {kInMemoryBound, int64_t{0}}) {
    SCOPED_TRACE(bound);
    SetInMemoryBoundForTesting(bound);
    dir_.WriteFile("PROG.PAS", kSource);
    std::wstring wide;
    WideFromUtf8(dir_.PathOf("PROG.PAS"), &wide);
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    test::RunResult run = Run({"-s:60", "prog"});
    EXPECT_EQ(run.status, kExitSuccess) << run.after_banner;
    std::string first = dir_.ReadFile("PROG.PAS");
    EXPECT_EQ(first, test::FormattedText(kSource, {.LineLength = 60}));
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
    run = Run({"-s:60", "-r:u", "prog"});
    EXPECT_EQ(run.status, kExitSuccess) << run.after_banner;
    EXPECT_NE(dir_.ReadFile("PROG.PAS"), first);
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), first);
    EXPECT_EQ(dir_.Mode("PROG.PAS"), 0444u);
    EXPECT_EQ(dir_.Mode("PROG.BAK"), 0444u);
    EXPECT_EQ(dir_.List(""), (Names{"PROG.BAK", "PROG.PAS"}));
    for (const char* name : {"PROG.PAS", "PROG.BAK"}) {
      WideFromUtf8(dir_.PathOf(name), &wide);
      ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  SetInMemoryBoundForTesting(-1);
}

// A read-only file with a second name is rewritten in place after its backup: the mark, which
// would refuse the rewrite on Windows, is cleared for it and put back. (Wine lets its root user
// write a read-only file all the same, so there only the mark and the text show it.)
TEST_F(Win32RunTest, ReadOnlyFileWithTwoNamesIsRewrittenAndStaysReadOnly) {
  for (int64_t bound : {kInMemoryBound, int64_t{0}}) {
    SCOPED_TRACE(bound);
    SetInMemoryBoundForTesting(bound);
    dir_.WriteFile("PROG.PAS", kSource);
    std::wstring wide, other, backup;
    WideFromUtf8(dir_.PathOf("PROG.PAS"), &wide);
    WideFromUtf8(dir_.PathOf("OTHER.PAS"), &other);
    WideFromUtf8(dir_.PathOf("PROG.BAK"), &backup);
    ASSERT_TRUE(::CreateHardLinkW(other.c_str(), wide.c_str(), nullptr));
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    test::RunResult run = Run({"prog"});
    EXPECT_EQ(run.status, kExitSuccess) << run.after_banner;
    EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n" + Stats(kSource));
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource));
    EXPECT_EQ(dir_.ReadFile("OTHER.PAS"), test::FormattedText(kSource));
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
    EXPECT_EQ(dir_.Mode("PROG.PAS"), 0444u);
    EXPECT_EQ(dir_.Mode("OTHER.PAS"), 0444u);
    for (const std::wstring& name : {wide, other, backup}) {
      ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(name.c_str());
    }
  }
  SetInMemoryBoundForTesting(-1);
}

// What --check says an in-place run would meet is what the run meets, looked at in the
// directory the run holds: a directory under the backup name, a backup name longer than the
// volume allows.
TEST_F(Win32RunTest, CheckSaysWhatTheInPlaceRunMeets) {
  std::string longer(250, 'n');
  const std::pair<std::string, std::string> cases[] = {{"PROG.PAS", "PROG.BAK"},
                                                       {longer + ".pa", ""}};
  for (const auto& [name, backup_dir] : cases) {
    SCOPED_TRACE(name.substr(0, 10));
    dir_.WriteFile(name, kSource);
    if (!backup_dir.empty()) dir_.MakeDir(backup_dir);
    test::RunResult check = Run({"--check", name});
    test::RunResult run = Run({name});
    EXPECT_EQ(check.status, run.status);
    EXPECT_EQ(check.after_banner, run.after_banner);
    EXPECT_EQ(run.after_banner, "\r\n" + name + "\r\n\r\nFile access denied\r\n");
    EXPECT_EQ(dir_.ReadFile(name), kSource);
  }
}

TEST_F(Win32RunTest, RecursiveRunWalksTheTreeInByteOrder) {
  for (const char* sub : {"SRC", "SRC\\b", "SRC\\A", "SRC\\A\\deep", "SRC\\.git"}) {
    dir_.MakeDir(sub);
    dir_.WriteFile(std::string(sub) + "\\p.PAS", kSource);
  }
  test::RunResult run = Run({"--recursive", "--check", "src\\*"});
  EXPECT_EQ(run.status, kExitChanges);
  EXPECT_EQ(run.after_banner, "\r\np.PAS\r\nA/p.PAS\r\nA/deep/p.PAS\r\nb/p.PAS\r\n");
  EXPECT_EQ(dir_.List("SRC"), (Names{".git", "A", "b", "p.PAS"}));
}

}  // namespace
}  // namespace korva
