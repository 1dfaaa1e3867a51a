/*
 * Checks the test double FaultyDisk, which works on real files in a temporary directory but fails
 * where a test told it to. A test first plants a failure by kind of call, name pattern or byte
 * limit, then makes calls directly or through a TextFile, and last compares the codes with what
 * really stands in the directory. The double also records its calls and open handles and can hand
 * out prepared times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Names = std::vector<std::string>;

class FaultyDiskTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  test::TempDir dir_;
  test::FaultyDisk disk_;
};

TEST_F(FaultyDiskTest, WriteFailsHalfWayAfterTheByteLimit) {
  disk_.FailWritesAfter(10, 101);
  auto handle = disk_.CreateExclusive("OUT");
  ASSERT_NE(handle, nullptr);
  // Six of the ten bytes are used here, so the next write has room for only four of its six.
  EXPECT_EQ(handle->Write("123456", 6), 0);
  EXPECT_EQ(handle->Write("abcdef", 6), 101);  // "abcd" reaches the disk
  EXPECT_EQ(handle->Write("z", 1), 101);       // still full
  EXPECT_EQ(handle->Close(), 0);
  EXPECT_EQ(dir_.ReadFile("OUT"), "123456abcd");
  EXPECT_EQ(disk_.bytes_written(), 10u);
}

TEST_F(FaultyDiskTest, HalfWayWriteFailureReachesATextFileAtClose) {
  disk_.FailWritesAfter(4, 101, "*.$$$");
  TextFile other(disk_);
  other.CreateExclusive("KEEP.TXT");  // not matched: unlimited
  other.Write("unaffected text");
  other.Close();
  TextFile out(disk_);
  out.CreateExclusive("KORVA1.$$$");
  out.Write("formatted text");
  // The text is short enough to wait in the buffer, so the limit is first met here: four of its
  // fourteen characters get out.
  out.Close();
  EXPECT_EQ(disk_.IoResult(), 101);
  EXPECT_EQ(dir_.ReadFile("KORVA1.$$$"), "form");
  EXPECT_EQ(dir_.ReadFile("KEEP.TXT"), "unaffected text");
}

TEST_F(FaultyDiskTest, ReadFailsAfterTheByteLimit) {
  dir_.WriteFile("PROG.PAS", "begin end.");
  disk_.FailReadsAfter(5, 100, "prog.pas");
  TextFile in(disk_);
  in.OpenRead("PROG.PAS");
  std::string text;
  while (!in.Eof()) text += in.ReadChar();
  // A failed read looks like the end of the file to the loop; only IoResult tells them apart.
  EXPECT_EQ(text, "begin");
  EXPECT_EQ(disk_.IoResult(), 100);
}

TEST_F(FaultyDiskTest, FailsMatchingCallsWithoutTouchingTheHost) {
  dir_.WriteFile("PROG.PAS", "x");
  disk_.Fail(DiskOp::kRename, "*.BAK", 5);
  disk_.Fail(DiskOp::kErase, "", 5);
  // The pattern for a rename is matched against the new name, and without regard to case.
  disk_.Rename("PROG.PAS", "prog.bak");
  EXPECT_EQ(disk_.IoResult(), 5);
  disk_.Erase("PROG.PAS");
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(dir_.List(), (Names{"PROG.PAS"}));
  disk_.Rename("PROG.PAS", "NEW.PAS");  // the target does not match: a real rename
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(dir_.List(), (Names{"NEW.PAS"}));
}

TEST_F(FaultyDiskTest, SkipLetsTheFirstMatchingCallsThrough) {
  dir_.WriteFile("PROG.PAS", "x");
  // The last argument lets two matching calls pass; the third and fourth then fail.
  disk_.Fail(DiskOp::kOpenRead, "PROG.PAS", 100, 2);
  EXPECT_NE(disk_.OpenRead("PROG.PAS"), nullptr);
  EXPECT_NE(disk_.OpenRead("PROG.PAS"), nullptr);
  EXPECT_EQ(disk_.OpenRead("PROG.PAS"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 100);
  EXPECT_EQ(disk_.OpenRead("PROG.PAS"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 100);
}

TEST_F(FaultyDiskTest, FailedCreateCreatesNothing) {
  disk_.Fail(DiskOp::kCreateExclusive, "KORVA*.$$$", 150);
  EXPECT_EQ(disk_.CreateExclusive("KORVA77.$$$"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 150);
  EXPECT_TRUE(dir_.List().empty());
}

TEST_F(FaultyDiskTest, ForwardsRealFailuresAndDirectoryCalls) {
  EXPECT_EQ(disk_.OpenRead("nodir/x"), nullptr);
  EXPECT_EQ(disk_.IoResult(), 3);
  disk_.ChangeDir("C:\\");
  EXPECT_EQ(disk_.IoResult(), 15);
  disk_.Fail(DiskOp::kChangeDir, "src", 3);
  dir_.MakeDir("src");
  // The directory exists, so the 3 can only come from the planted failure.
  disk_.ChangeDir("src");
  EXPECT_EQ(disk_.IoResult(), 3);
  std::vector<DirEntry> entries;
  EXPECT_EQ(disk_.FindEntries("*.PAS", &entries), 18);
  disk_.Fail(DiskOp::kFindEntries, "", 3);
  EXPECT_EQ(disk_.FindEntries("*.*", &entries), 3);
  EXPECT_FALSE(disk_.Pending());
}

TEST_F(FaultyDiskTest, RecordsCallsAndOpenHandles) {
  disk_.Fail(DiskOp::kClose, "B", 101);
  auto a = disk_.CreateExclusive("A");
  auto b = disk_.CreateExclusive("B");
  EXPECT_EQ(disk_.open_handles(), 2);
  EXPECT_EQ(a->Close(), 0);
  EXPECT_EQ(b->Close(), 101);
  // A handle counts as closed even when its Close reports a failure.
  EXPECT_EQ(disk_.open_handles(), 0);
  disk_.Rename("A", "C");
  disk_.Erase("C");
  EXPECT_EQ(disk_.NamesOf(DiskOp::kCreateExclusive), (Names{"A", "B"}));
  EXPECT_EQ(disk_.NamesOf(DiskOp::kClose), (Names{"A", "B"}));
  // Two creates, two closes, a rename and an erase, in that order, so index 3 is the failed close
  // of B and index 4 the rename.
  ASSERT_EQ(disk_.calls().size(), 6u);
  EXPECT_EQ(disk_.calls()[3].code, 101);
  EXPECT_EQ(disk_.calls()[4].to, "C");
  EXPECT_EQ(dir_.List(), (Names{"B"}));
}

TEST_F(FaultyDiskTest, QueuedTimesComeFirst) {
  disk_.QueueTimes({86399.5, 0.25});
  EXPECT_EQ(disk_.TimeOfDay(), 86399.5);
  EXPECT_EQ(disk_.TimeOfDay(), 0.25);
  double real = disk_.TimeOfDay();
  EXPECT_GE(real, 0.0);
  EXPECT_LT(real, 86400.0);
}

}  // namespace
}  // namespace korva
