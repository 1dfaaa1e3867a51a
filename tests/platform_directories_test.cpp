/*
 * Checks the directory calls and the clock of RealDiskInterface against the host itself. The
 * directory tests first enter a temporary directory, so that relative names resolve there, then
 * compare what the disk says with what std::filesystem reports. ChangeDir leaves its code for
 * IoResult to fetch, while FindEntries returns its code directly and fills a vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

class DirectoriesTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  std::string Cwd() { return fs::current_path().string(); }
  // Resolves links, so that the result compares equal to Cwd() even where the temporary directory
  // is reached through a link. The name must exist, or fs::canonical throws.
  std::string Canonical(const std::string& name) { return fs::canonical(dir_.PathOf(name)); }

  // Keeps the names in the order FindEntries gave them, so that callers also check the sorting.
  std::vector<std::string> Found(const std::string& pattern, int16_t expected = 0) {
    std::vector<DirEntry> entries;
    EXPECT_EQ(disk_.FindEntries(pattern, &entries), expected) << pattern;
    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.name);
    return names;
  }

  test::TempDir dir_;
  RealDiskInterface disk_;
};

TEST_F(DirectoriesTest, GetCurrentDirReadsTheHostDirectory) {
  EXPECT_EQ(disk_.GetCurrentDir(), Cwd());
  EXPECT_EQ(disk_.IoResult(), 0);
}

TEST_F(DirectoriesTest, ChangeDirTakesBothSeparators) {
  dir_.MakeDir("src");
  dir_.MakeDir("src/inner");
  disk_.ChangeDir("src\\inner");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(Cwd(), Canonical("src/inner"));
  disk_.ChangeDir("..\\..");
  EXPECT_EQ(Cwd(), Canonical("."));
  disk_.ChangeDir(dir_.PathOf("src") + "/");
  EXPECT_EQ(Cwd(), Canonical("src"));
  EXPECT_EQ(disk_.IoResult(), 0);
}

TEST_F(DirectoriesTest, ChangeDirWithEmptyTextChangesNothing) {
  std::string before = Cwd();
  disk_.ChangeDir("");
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(Cwd(), before);
}

TEST_F(DirectoriesTest, ChangeDirFailureCodesLeaveTheDirectoryAlone) {
  dir_.WriteFile("plain", "x");
  std::string before = Cwd();
  // Names that begin with a drive letter and colon give 15, with or without a backslash after it;
  // a missing directory or a plain file gives 3.
  struct Case {
    const char* dir;
    uint16_t code;
  } cases[] = {
      {"missing", 3}, {"missing\\deeper", 3}, {"plain", 3}, {"C:\\x", 15},
      {"c:", 15},     {"Z:PROG", 15},
  };
  for (const Case& c : cases) {
    disk_.ChangeDir(c.dir);
    EXPECT_EQ(disk_.IoResult(), c.code) << c.dir;
    EXPECT_EQ(Cwd(), before) << c.dir;
  }
}

TEST_F(DirectoriesTest, FindEntriesIsSortedCaseInsensitiveAndComplete) {
  dir_.WriteFile("b.pas", "12345");
  dir_.WriteFile("A.PAS", "");
  dir_.WriteFile("Z.Pas", "1");
  dir_.WriteFile(".hidden.pas", "12");
  dir_.WriteFile("notes.txt", "x");
  dir_.WriteFile("prog.pas.bak", "x");
  dir_.MakeDir("sub.pas");
  dir_.WriteFile("sub.pas/inner.pas", "not in this directory");
  dir_.MakeSymlink("nowhere", "dangling.pas");

  std::vector<DirEntry> entries;
  ASSERT_EQ(disk_.FindEntries("*.PAS", &entries), 0);
  std::vector<std::string> names;
  std::vector<int32_t> sizes;
  for (const DirEntry& e : entries) {
    names.push_back(e.name);
    sizes.push_back(e.size);
  }
  // Case is ignored in matching but not in sorting: by character code '.' comes before 'A', and
  // 'Z' before 'b'. Directories and dangling links are listed too, while prog.pas.bak does not
  // match.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.pas", "A.PAS", "Z.Pas", "b.pas",
                                             "dangling.pas", "sub.pas"}));
  // In the order of the names; the directory and the dangling link count as size 0.
  EXPECT_EQ(sizes, (std::vector<int32_t>{2, 0, 1, 5, 0, 0}));
}

TEST_F(DirectoriesTest, FindEntriesNeverYieldsDotAndDotDot) {
  dir_.WriteFile("x", "");
  EXPECT_EQ(Found("*.*"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(Found("*."), (std::vector<std::string>{"x"}));
}

TEST_F(DirectoriesTest, FindEntriesWithoutMatchIsNoMoreFiles) {
  dir_.WriteFile("prog.txt", "");
  EXPECT_TRUE(Found("*.PAS", 18).empty());
  // An entry left from before must be gone even when nothing matches.
  std::vector<DirEntry> entries{{"stale", 1}};
  EXPECT_EQ(disk_.FindEntries("NONE.PAS", &entries), 18);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(disk_.IoResult(), 0);  // the search reports its code, it leaves nothing pending
}

TEST_F(DirectoriesTest, FindEntriesSearchesTheCurrentDirectory) {
  dir_.MakeDir("src");
  dir_.WriteFile("src/PROG.PAS", "abc");
  disk_.ChangeDir("src");
  EXPECT_EQ(Found("PROG.PAS"), (std::vector<std::string>{"PROG.PAS"}));
}

TEST(TimeOfDayTest, IsSecondsSinceMidnightInHundredths) {
  RealDiskInterface disk;
  double t = disk.TimeOfDay();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
  EXPECT_NEAR(t * 100, std::round(t * 100), 1e-6);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  double diff = std::fabs(t - expected);
  // The two clock readings may fall on either side of midnight: 86399.9 against 0 differs by
  // 86399.9, though only a moment has passed.
  EXPECT_TRUE(diff < 2.0 || diff > 86398.0) << t << " vs " << expected;
}

}  // namespace
}  // namespace korva
