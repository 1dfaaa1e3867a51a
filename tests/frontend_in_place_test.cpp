#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formatter/temporaries.h"
#include "frontend/in_place.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Names = std::vector<std::string>;

using test::kSource;

// The in-place act as a run makes it; 0 or the code of its failure.
uint16_t FormatFile(FormatContext& context, const std::string& name, const FormatOptions& options,
                    FileOutcome* outcome) {
  Outcome result = FormatInPlace(context, name, options, outcome);
  return result.verdict == Verdict::kFailed ? result.code : 0;
}

TEST(BackupNameTest, ReplacesOnlyAThreeCharacterExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"TEST.PAS", "TEST.BAK"},
      {"test.pas", "test.BAK"},
      {"TEST.PA", "TEST.PA.BAK"},
      {"TEST", "TEST.BAK"},
      {"A.B", "A.B.BAK"},
      {"ABC", "ABC.BAK"},
      {"X.Y.PAS", "X.Y.BAK"},
      {"LONGNAME1.INC", "LONGNAME1.BAK"},
      {"TEST.PASC", "TEST.PASC.BAK"},
  };
  for (const auto& [source, backup] : cases) EXPECT_EQ(BackupNameOf(source), backup) << source;
}

TEST(TempNameTest, KeepsTheLookOfTheClassicName) {
  std::string name = MakeTempName();
  EXPECT_TRUE(name.starts_with("KORVA") && name.ends_with(".$$$")) << name;
  EXPECT_GT(name.size(), std::string("KORVA.$$$").size()) << name;
}

class FormatFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    options_.ConvertWords = false;  // no dictionary is built here
  }

  // Formats `name` in the test directory; whatever the outcome, no temporary file may be left.
  uint16_t Format(const std::string& name) {
    uint16_t code = FormatFile(context_, name, options_, &outcome_);
    EXPECT_EQ(test::TempFilesBelow(dir_.path()), Names{}) << "temporary file left";
    return code;
  }

  // The calls that change names so far, each temporary file shown as "TMP".
  Names NameChanges() const {
    Names seen;
    auto shown = [](const std::string& n) {
      return n.starts_with("KORVA") && n.ends_with(".$$$") ? "TMP" : n;
    };
    const std::map<DiskOp, std::string> kinds{{DiskOp::kErase, "erase"},
                                              {DiskOp::kRename, "rename"},
                                              {DiskOp::kReplace, "replace"},
                                              {DiskOp::kSaveCopy, "save"},
                                              {DiskOp::kOverwrite, "overwrite"}};
    for (const test::DiskCall& call : disk_.calls()) {
      auto kind = kinds.find(call.op);
      if (kind == kinds.end()) continue;
      // Appended piece by piece: GCC 12 at -O3 warns falsely about "literal" + std::string.
      std::string line = kind->second;
      line.append(" ").append(shown(call.name));
      if (!call.to.empty()) line.append(" ").append(shown(call.to));
      seen.push_back(line);
    }
    return seen;
  }

  // Formats a text that -s:60 wraps in three passes; checks the result and the backup.
  void FormatWrappingText() {
    dir_.WriteFile("PROG.PAS", kWrapping);
    options_.LineLength = 60;
    EXPECT_EQ(Format("PROG.PAS"), 0);
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kWrapping, options_));
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kWrapping);
  }

  static constexpr const char* kWrapping =
      "begin\r\nwriteln('a rather long text', 12345, 'and some more text', "
      "'still more', 6789, 'end');\r\nend.\r\n";

  test::TempDir dir_;
  test::FaultyDisk disk_;
  FormatContext context_{disk_, {}, false, {}};
  FileOutcome outcome_ = FileOutcome::kUnchanged;
  FormatOptions options_;
};

TEST_F(FormatFileTest, OnePassSavesTheOldTextAsBackup) {
  dir_.WriteFile("PROG.PAS", kSource);
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource, options_));
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  EXPECT_EQ(dir_.List(), (Names{"PROG.BAK", "PROG.PAS"}));
  EXPECT_EQ(outcome_, FileOutcome::kReplaced);
  // The source name changes once: the old text is saved first, then the new text replaces it.
  EXPECT_EQ(NameChanges(),
            (Names{"save PROG.PAS TMP", "replace TMP PROG.BAK", "replace TMP PROG.PAS"}));
  EXPECT_EQ(disk_.open_handles(), 0);
}

// A new file that would lack the owner, group or mode of the old one never takes its place:
// the old file gets the new text in place, after a backup copy of its own.
TEST_F(FormatFileTest, WhatANewFileCannotGetKeepsTheOldFileWhereItIs) {
  dir_.WriteFile("PROG.PAS", kSource);
  [[maybe_unused]] uint64_t inode = dir_.Inode("PROG.PAS");
  disk_.Fail(DiskOp::kCopyPermissions, "*.$$$", 5);
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(outcome_, FileOutcome::kReplaced);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource, options_));
#ifndef _WIN32  // Wine's file index does not stay put
  EXPECT_EQ(dir_.Inode("PROG.PAS"), inode);
  EXPECT_NE(dir_.Inode("PROG.BAK"), inode);
#endif
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  EXPECT_EQ(NameChanges(), (Names{"save PROG.PAS TMP", "replace TMP PROG.BAK",
                                  "overwrite TMP PROG.PAS", "erase TMP"}));
}

TEST_F(FormatFileTest, OldBackupIsReplaced) {
  dir_.WriteFile("PROG.PAS", kSource);
  dir_.WriteFile("PROG.BAK", "older backup");
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
}

TEST_F(FormatFileTest, WrappingRunsThreePassesAndTheBackupHoldsTheOriginal) {
  FormatWrappingText();
  // The text is read once and every pass runs in memory; the source is opened again only
  // for its last stamp check and the backup link, and the one private file is the result.
  Names reads = disk_.NamesOf(DiskOp::kOpenRead);
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "PROG.PAS"), 2);
  EXPECT_EQ(reads.front(), "PROG.PAS");
  EXPECT_EQ(disk_.NamesOf(DiskOp::kCreateExclusive).size(), 1u);
  EXPECT_EQ(NameChanges(),
            (Names{"save PROG.PAS TMP", "replace TMP PROG.BAK", "replace TMP PROG.PAS"}));
}

// A text above the bound streams through private files, every reading of the source through
// the one open that read it first: the name is opened again only for the last stamp check.
// Readers of one open file keep positions of their own.
TEST_F(FormatFileTest, StreamedTextIsReadThroughItsOneOpen) {
  context_.InMemoryBound = 0;
  FormatWrappingText();
  Names reads = disk_.NamesOf(DiskOp::kOpenRead);
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "PROG.PAS"), 2);
  EXPECT_EQ(disk_.open_handles(), 0);

  std::unique_ptr<FileHandle> file = disk_.OpenRead("PROG.PAS");
  ASSERT_NE(file, nullptr);
  char one = 0;
  ASSERT_EQ(file->Read(&one, 1), 1);
  std::unique_ptr<FileHandle> first = file->ReadAgain(), second = file->ReadAgain();
  ASSERT_TRUE(first && second);
  std::string a(5, '\0'), b(5, '\0');
  ASSERT_EQ(first->Read(a.data(), 2), 2);
  ASSERT_EQ(second->Read(b.data(), 5), 5);
  ASSERT_EQ(first->Read(a.data() + 2, 3), 3);
  std::string formatted = test::FormattedText(kWrapping, options_);
  EXPECT_EQ(a, formatted.substr(0, 5));
  EXPECT_EQ(b, formatted.substr(0, 5));
  EXPECT_EQ(first->Stamp().inode, file->Stamp().inode);
}

TEST_F(FormatFileTest, TextThatStaysTheSameIsNotTouched) {
  for (uint8_t length : {uint8_t{255}, uint8_t{60}}) {
    SCOPED_TRACE(length);
    options_.LineLength = length;
    dir_.WriteFile("PROG.PAS", test::FormattedText(kSource, options_));
    dir_.WriteFile("PROG.BAK", "older backup");
    size_t creates = disk_.NamesOf(DiskOp::kCreateExclusive).size();
    struct stat before, after;
    ASSERT_EQ(::stat(dir_.PathOf("PROG.PAS").c_str(), &before), 0);
    EXPECT_EQ(Format("PROG.PAS"), 0);
    EXPECT_EQ(outcome_, FileOutcome::kUnchanged);
    ASSERT_EQ(::stat(dir_.PathOf("PROG.PAS").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
#ifndef _WIN32
    // Where the host keeps it, the time is compared to the nanosecond.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
#endif
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), "older backup");
    // A text that its first run gives back is settled, in memory: no file is written.
    EXPECT_EQ(NameChanges(), Names{});
    EXPECT_EQ(disk_.NamesOf(DiskOp::kCreateExclusive).size() - creates, 0u);
  }
}

// Saves a newer text under the source name when the first pass creates its output, as an
// editor would while the pass reads the old one.
class SaveDuringPass : public test::FaultyDisk {
 public:
  SaveDuringPass(test::TempDir& dir, std::string text) : dir_(dir), text_(std::move(text)) {}
  std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) override {
    if (!saved_) dir_.WriteFile("PROG.PAS", text_);
    saved_ = true;
    return FaultyDisk::CreateExclusive(path);
  }

 private:
  test::TempDir& dir_;
  std::string text_;
  bool saved_ = false;
};

TEST_F(FormatFileTest, FileChangedWhileItWasFormattedIsLeftAlone) {
  for (uint8_t length : {uint8_t{255}, uint8_t{60}}) {
    SCOPED_TRACE(length);
    options_.LineLength = length;
    dir_.WriteFile("PROG.PAS", kSource);
    dir_.WriteFile("PROG.BAK", "older backup");
    std::string newer = kSource + "{ saved meanwhile }";
    SaveDuringPass disk(dir_, newer);
    FormatContext context{disk, {}, false, {}};
    EXPECT_EQ(FormatFile(context, "PROG.PAS", options_, &outcome_), 0);
    EXPECT_EQ(outcome_, FileOutcome::kChangedMeanwhile);
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), newer);
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), "older backup");
    EXPECT_EQ(test::TempFilesBelow(dir_.path()), Names{});
  }
}

TEST_F(FormatFileTest, EmptyFileStaysAsItIsWithoutBackup) {
  dir_.WriteFile("EMPTY.PAS", "");
  EXPECT_EQ(Format("EMPTY.PAS"), 0);
  EXPECT_EQ(outcome_, FileOutcome::kUnchanged);
  EXPECT_EQ(dir_.List(), Names{"EMPTY.PAS"});
}

TEST_F(FormatFileTest, ShortExtensionsGetABackupOfTheirOwn) {
  dir_.WriteFile("TEST.PA", kSource);
  dir_.WriteFile("TES.BAK", "someone else's backup");
  dir_.WriteFile("TEST", "begin end;end.");
  EXPECT_EQ(Format("TEST.PA"), 0);
  EXPECT_EQ(Format("TEST"), 0);
  EXPECT_EQ(dir_.ReadFile("TEST.PA.BAK"), kSource);
  EXPECT_EQ(dir_.ReadFile("TEST.BAK"), "begin end;end.");
  EXPECT_EQ(dir_.ReadFile("TES.BAK"), "someone else's backup");
}

TEST_F(FormatFileTest, ABackupWrittenByThisRunIsNeverErased) {
  dir_.WriteFile("TEST.PAS", kSource);
  dir_.WriteFile("TEST.DAT", "other text");
  EXPECT_EQ(Format("TEST.PAS"), 0);
  EXPECT_EQ(Format("TEST.DAT"), 5);
  EXPECT_EQ(dir_.ReadFile("TEST.BAK"), kSource);
  EXPECT_EQ(dir_.ReadFile("TEST.DAT"), "other text");
}

TEST_F(FormatFileTest, DirectoryCannotBeFormatted) {
  dir_.MakeDir("SUB.PAS");
  EXPECT_EQ(Format("SUB.PAS"), 5);
  EXPECT_EQ(dir_.List(), Names{"SUB.PAS"});
  EXPECT_EQ(dir_.List("SUB.PAS"), Names{});
}

TEST_F(FormatFileTest, FailedOpenIsReturnedAndChangesNothing) {
  dir_.WriteFile("PROG.PAS", kSource);
  disk_.Fail(DiskOp::kOpenRead, "PROG.PAS", 100);
  EXPECT_EQ(Format("PROG.PAS"), 100);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), kSource);
  EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
}

TEST_F(FormatFileTest, FormattedFileKeepsThePermissionBits) {
  for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
    // Only root may write a read-only file: any other runner is refused it.
#ifndef _WIN32
    if (mode == 0444u && ::geteuid() != 0) continue;
#endif
    for (uint8_t length : {uint8_t{255}, uint8_t{60}}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(length));
      dir_.WriteFile("PROG.PAS", kSource);
      ASSERT_EQ(::chmod(dir_.PathOf("PROG.PAS").c_str(), mode), 0);
      options_.LineLength = length;
      context_.WrittenBackups.clear();  // each round stands for a run of its own
      EXPECT_EQ(Format("PROG.PAS"), 0);
      EXPECT_EQ(dir_.Mode("PROG.PAS"), mode);
      EXPECT_EQ(dir_.Mode("PROG.BAK"), mode);
      ::chmod(dir_.PathOf("PROG.PAS").c_str(), 0644);
    }
  }
}

}  // namespace
}  // namespace korva
