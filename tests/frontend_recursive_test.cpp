#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(RecursiveTest, WithoutTheOptionOnlyTheSourceDirectoryIsSearched) {
  test::RunResult run = Run({"SRC/*"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(dir_.ReadFile("SRC/a/p.pas"), kSource);
  EXPECT_EQ(run.after_banner.find("a/"), std::string::npos);
}

}  // namespace
}  // namespace korva
