/*
 * Formats real files in a temporary directory through a disk that records its calls and can be
 * told to fail one. The tests check the returned code, the contents and names left behind, and the
 * order of opens, creates, erases and renames. One context serves all calls within a test, so the
 * backups it remembers from one file affect the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "formatter/format_file.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Names = std::vector<std::string>;

using test::kSource;

// The extension is counted from the last dot: X.Y.PAS has three characters there and gives
// X.Y.BAK, while A.B and TEST.PASC keep their whole name and get .BAK added. ABC has no dot, so
// its three letters are not taken for an extension.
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
  // A longer name means that something stands between the two fixed parts.
  EXPECT_GT(name.size(), std::string("KORVA.$$$").size()) << name;
}

class FormatFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    options_.ConvertWords = false;  // no dictionary is built here
  }

  // Formats `name` in the test directory; after success no temporary file may be left (after
  // a failure the exit clean-up of the program erases it).
  uint16_t Format(const std::string& name) {
    uint16_t code = FormatFile(context_, name, options_);
    if (code == 0) {
      EXPECT_FALSE(dir_.Exists(context_.TempName)) << "temporary file left";
    }
    return code;
  }

  // The erases and renames so far, the temporary file shown as "TMP".
  Names ErasesAndRenames() const {
    Names seen;
    // The name is made at run time, so the expected lists need a fixed word in its place.
    auto shown = [&](const std::string& n) { return n == context_.TempName ? "TMP" : n; };
    for (const test::DiskCall& call : disk_.calls()) {
      if (call.op == DiskOp::kErase) seen.push_back("erase " + shown(call.name));
      if (call.op == DiskOp::kRename)
        seen.push_back("rename " + shown(call.name) + " " + shown(call.to));
    }
    return seen;
  }

  test::TempDir dir_;
  test::FaultyDisk disk_;
  // Built from disk_, which therefore has to be declared before it.
  FormatContext context_{disk_, MakeTempName(), MakeTempName(), {}};
  FormatOptions options_;
};

TEST_F(FormatFileTest, OnePassSavesTheOldTextAsBackup) {
  dir_.WriteFile("PROG.PAS", kSource);
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(kSource, options_));
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  EXPECT_EQ(dir_.List(), (Names{"PROG.BAK", "PROG.PAS"}));
  // The pass, then the check that a further run keeps the result: it formats the result
  // again while reading it a second time to compare, writing nothing.
  EXPECT_EQ(disk_.NamesOf(DiskOp::kOpenRead), Names(3, "PROG.PAS"));
  EXPECT_EQ(disk_.NamesOf(DiskOp::kCreateExclusive), Names{context_.TempName});
  // The erase is issued even when no backup exists. The source moves to the backup name before the
  // result takes its place, so the old text stays on disk under one of the two names.
  EXPECT_EQ(ErasesAndRenames(),
            (Names{"erase PROG.BAK", "rename PROG.PAS PROG.BAK", "rename TMP PROG.PAS"}));
  EXPECT_EQ(disk_.open_handles(), 0);
}

TEST_F(FormatFileTest, OldBackupIsReplaced) {
  dir_.WriteFile("PROG.PAS", kSource);
  dir_.WriteFile("PROG.BAK", "older backup");
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
}

TEST_F(FormatFileTest, WrappingRunsThreePassesAndTheBackupHoldsTheOriginal) {
  std::string source =
      "begin\r\nwriteln('a rather long text', 12345, 'and some more text', "
      "'still more', 6789, 'end');\r\nend.\r\n";
  dir_.WriteFile("PROG.PAS", source);
  // The statement is longer than 60 columns, so there is something to wrap.
  options_.LineLength = 60;
  EXPECT_EQ(Format("PROG.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), test::FormattedText(source, options_));
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), source);
  // Three passes, then the check of the format and the wrap pass, two reads each.
  EXPECT_EQ(disk_.NamesOf(DiskOp::kOpenRead), Names(7, "PROG.PAS"));
  // The same temporary name can be created three times because each pass renames its file away
  // before the next one starts.
  EXPECT_EQ(disk_.NamesOf(DiskOp::kCreateExclusive), Names(3, context_.TempName));
  // Only the first pass makes a backup. The later ones erase PROG.PAS, which by then holds the
  // output of the pass before; renaming it to PROG.BAK again would lose the original.
  EXPECT_EQ(
      ErasesAndRenames(),
      (Names{"erase PROG.BAK", "rename PROG.PAS PROG.BAK", "rename TMP PROG.PAS", "erase PROG.PAS",
             "rename TMP PROG.PAS", "erase PROG.PAS", "rename TMP PROG.PAS"}));
}

TEST_F(FormatFileTest, EmptyFileGivesEmptyFileAndEmptyBackup) {
  dir_.WriteFile("EMPTY.PAS", "");
  EXPECT_EQ(Format("EMPTY.PAS"), 0);
  EXPECT_EQ(dir_.ReadFile("EMPTY.PAS"), "");
  EXPECT_EQ(dir_.ReadFile("EMPTY.BAK"), "");
}

TEST_F(FormatFileTest, ShortExtensionsGetABackupOfTheirOwn) {
  dir_.WriteFile("TEST.PA", kSource);
  // TES.BAK is what cutting four characters off TEST.PA and adding .BAK would give, so this file
  // shows whether a short extension is handled by length alone.
  dir_.WriteFile("TES.BAK", "someone else's backup");
  dir_.WriteFile("TEST", "begin end.");
  EXPECT_EQ(Format("TEST.PA"), 0);
  EXPECT_EQ(Format("TEST"), 0);
  EXPECT_EQ(dir_.ReadFile("TEST.PA.BAK"), kSource);
  EXPECT_EQ(dir_.ReadFile("TEST.BAK"), "begin end.");
  EXPECT_EQ(dir_.ReadFile("TES.BAK"), "someone else's backup");
}

TEST_F(FormatFileTest, ABackupWrittenByThisRunIsNeverErased) {
  dir_.WriteFile("TEST.PAS", kSource);
  dir_.WriteFile("TEST.DAT", "other text");
  EXPECT_EQ(Format("TEST.PAS"), 0);
  // Both sources map to TEST.BAK. The context knows that the first call wrote it, so the second
  // gives 5 and leaves its source as it was; a backup from before the run would be replaced.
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
  // 100 is the injected code, and it has to come back unchanged.
  disk_.Fail(DiskOp::kOpenRead, "PROG.PAS", 100);
  EXPECT_EQ(Format("PROG.PAS"), 100);
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), kSource);
  EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
}

TEST_F(FormatFileTest, ExistingFileUnderTheTemporaryNameIsNotOverwritten) {
  dir_.WriteFile("PROG.PAS", kSource);
  dir_.WriteFile(context_.TempName, "not ours");
  EXPECT_EQ(FormatFile(context_, "PROG.PAS", options_), 5);
  EXPECT_EQ(dir_.ReadFile(context_.TempName), "not ours");
  // The source is still in place because the temporary file is created before any rename.
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), kSource);
}

TEST_F(FormatFileTest, FormattedFileKeepsThePermissionBits) {
  // 0444 shows that a source without write permission is formatted as well.
  for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
    // 255 takes the single pass and 60 the three passes, so the bits must also survive the
    // repeated replacing.
    for (uint8_t length : {uint8_t{255}, uint8_t{60}}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(length));
      dir_.WriteFile("PROG.PAS", kSource);
      ASSERT_EQ(::chmod(dir_.PathOf("PROG.PAS").c_str(), mode), 0);
      options_.LineLength = length;
      // Without this the second round would find PROG.BAK among the backups already written and
      // return 5.
      context_.WrittenBackups.clear();  // each round stands for a run of its own
      EXPECT_EQ(Format("PROG.PAS"), 0);
      EXPECT_EQ(dir_.Mode("PROG.PAS"), mode);
      // The backup is the renamed source itself, so it has the same bits.
      EXPECT_EQ(dir_.Mode("PROG.BAK"), mode);
      ::chmod(dir_.PathOf("PROG.PAS").c_str(), 0644);
    }
  }
}

}  // namespace
}  // namespace korva
