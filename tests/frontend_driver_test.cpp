/*
 * Runs the program inside the test process and compares what a user would see: the exit status,
 * the console text after the banner and the files left on disk. A typical case writes files into
 * dir_, calls Run with an argument list and checks the result against text from Formatted and
 * test::StatsLine. Behind Run stands disk(), which logs calls and takes queued clock readings and
 * hooks; these are set before Run, and NewDisk gives a case a fresh one. StatisticsLine,
 * SplitSourceSpec and DirectoryToEnter are also called directly, with fixed inputs and results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/console.h"
#include "frontend/driver.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

using test::kOther;
using test::kSource;

// Expected text comes from the formatter itself with its default options, so these tests pin down
// the driver around it and not the layout rules.
std::string Formatted(const std::string& text) {
  return test::FormattedText(text);
}

// The usage text as it follows the banner.
std::string UsageLines() {
  std::ostringstream out;
  // Report can end by throwing ProgramEnd, which is caught here: otherwise the console would not
  // be set back and would still refer to this local stream after it is gone.
  SetConsole(out);
  try {
    Report(kReportUsage, kExitSuccess);
  } catch (const ProgramEnd&) {
  }
  SetConsole(std::cout);
  return out.str();
}

using DriverTest = test::RunTest;

TEST_F(DriverTest, UsageIsShownOnRequestWithStatusZero) {
  dir_.WriteFile("PROG.PAS", kSource);
  for (const Args& args : {Args{}, Args{"?"}, Args{"?", "PROG"}, Args{"-h"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    test::RunResult run = Run(args);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner, UsageLines());
  }
  EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
}

TEST_F(DriverTest, ExitStatusTellsSuccessFromFailure) {
  struct Case {
    Args args;
    int status;
  };
  // The rows share one directory. The first one formats PROG.PAS and leaves PROG.BAK behind, so
  // the later row that names PROG.BAK meets an existing file, not an absent one.
  const Case cases[] = {
      {{"PROG"}, kExitSuccess},       {{"-a"}, kExitSuccess},
      {{"-b:r"}, kExitSuccess},       {{"-k"}, kExitFailure},  // usage: no source name
      {{"-q", "PROG"}, kExitFailure}, {{"PROG", "OTHER"}, kExitFailure},
      {{"NOSUCH"}, kExitFailure},     {{"PROG.BAK"}, kExitFailure},
      {{"NODIR/PROG"}, kExitFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Written again for each row, because the row that formats PROG replaces this text.
    dir_.WriteFile("PROG.PAS", kSource);
    EXPECT_EQ(Run(c.args).status, c.status);
  }
}

TEST_F(DriverTest, InformationScreensTouchNoFile) {
  dir_.WriteFile("PROG.PAS", kSource);
  // The option counts before and after a source name, and the name is then ignored: it is not
  // echoed and gets no backup.
  for (const Args& args : {Args{"-a", "PROG"}, Args{"PROG", "-b:t"}}) {
    SCOPED_TRACE(args[0]);
    test::RunResult run = Run(args);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner.find("PROG"), std::string::npos);
    EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
  }
}

TEST_F(DriverTest, MissingSourceNameGivesTheUsageAsAFailure) {
  test::RunResult run = Run({"-k"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, UsageLines());
}

TEST_F(DriverTest, FormatsOneFileWithNameAndStatisticsLines) {
  dir_.WriteFile("PROG.PAS", kSource);
  // The lower-case argument finds PROG.PAS, and the console shows the name as spelled on disk, not
  // as typed.
  test::RunResult run = Run({"prog"});
  std::string formatted = Formatted(kSource);
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner,
            "\r\nPROG.PAS\r\n" + test::StatsLine(kSource.size(), formatted.size()));
  EXPECT_EQ(dir_.ReadFile("PROG.PAS"), formatted);
  EXPECT_EQ(dir_.ReadFile("PROG.BAK"), kSource);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments;
  // a list of one name needs none.
  EXPECT_EQ(dir_.List(), (Names{"PROG.BAK", "PROG.PAS"}));
}

// The new size is that of the text the run put in place, read from its descriptor: a name
// swapped right after the rename (for a link, say) lends the line nothing.
TEST_F(DriverTest, TheNewSizeIsTheWrittenTextsNotWhatTheNameLeadsToLater) {
  const std::string swapped = Formatted(kOther);
  // With equal sizes the statistics line could not tell the two texts apart, and the test would
  // prove nothing.
  ASSERT_NE(swapped.size(), Formatted(kSource).size());
  dir_.WriteFile("PROG.PAS", kSource);
  Run({"prog"});
  // A first run serves to find the place of the final rename in the call log; the second run, on a
  // fresh disk, is then disturbed at that point.
  size_t renamed = 0;
  while (!(disk().calls()[renamed].op == test::DiskOp::kReplace &&
           disk().calls()[renamed].to == "PROG.PAS"))
    ++renamed;
  NewDisk();
  dir_.WriteFile("PROG.PAS", kSource);
  // The log is indexed from 0, so a rename at index 6 is the 7th call and the hook gets 7. The
  // name is unlinked first so that the swapped text becomes a new file and does not overwrite the
  // one the run has just put in place.
  disk().AfterCall(renamed + 1, [&] {
    ::unlink(dir_.PathOf("PROG.PAS").c_str());
    dir_.WriteFile("PROG.PAS", swapped);
  });
  test::RunResult run = Run({"prog"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner,
            "\r\nPROG.PAS\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size()));
  // A file left as it was keeps the size it was read with.
  run = Run({"prog"});
  // The swapped text is formatted already, so this run finds nothing to change and shows its size
  // twice.
  EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n" + test::StatsLine(swapped.size(), swapped.size()));
}

// An empty text formats to itself, so it is not touched (and gets no backup).
TEST_F(DriverTest, EmptyFileStaysEmpty) {
  dir_.WriteFile("EMPTY.PAS", "");
  test::RunResult run = Run({"EMPTY"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner, "\r\nEMPTY.PAS\r\n" + test::StatsLine(0, 0));
  EXPECT_EQ(dir_.List(), Names{"EMPTY.PAS"});
}

// The host has split the command line: a word with a blank is one name; empty words are
// skipped.
TEST_F(DriverTest, ArgumentsAreTakenAsTheHostGivesThem) {
  dir_.WriteFile("MY PROG.PAS", kSource);
  test::RunResult run = Run({"", "-k", "my prog"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(dir_.ReadFile("MY PROG.BAK"), kSource);
}

// The passes write private files; the source name changes once, after the backup; the
// clean-up runs once, after the return to the start directory.
TEST_F(DriverTest, ThreePassesLeaveTheOriginalInTheBackup) {
  dir_.MakeDir("src");
  dir_.WriteFile("src/PROG.PAS", kSource);
  dir_.WriteFile("src/PROG.BAK", "older backup");
  test::RunResult run = Run({"-s:60", "src/prog"});
  EXPECT_EQ(run.status, kExitSuccess);
  // The same limit as -s:60, given to the formatter directly to get the expected text.
  FormatOptions wrapping;
  wrapping.LineLength = 60;
  EXPECT_EQ(dir_.ReadFile("src/PROG.PAS"), test::FormattedText(kSource, wrapping));
  EXPECT_EQ(dir_.ReadFile("src/PROG.BAK"), kSource);

  Names seen;
  for (const test::DiskCall& call : disk().calls()) {
    // Temporary names and the start directory differ from run to run, so both are replaced by
    // fixed words before the comparison.
    auto shown = [&](const std::string& n) {
      return n.starts_with("KORVA") && n.ends_with(".$$$") ? "TMP" : n == start_ ? "START" : n;
    };
    // The expected list below holds no erase, so a run that removed a file through the disk would
    // fail here.
    if (call.op == test::DiskOp::kErase) seen.push_back("erase " + shown(call.name));
    if (call.op == test::DiskOp::kChangeDir) seen.push_back("cd " + shown(call.name));
    if (call.op == test::DiskOp::kReplace)
      seen.push_back("replace " + shown(call.name) + " " + shown(call.to));
  }
  // The passes run in memory: the backup and the one rename are all the names that change.
  EXPECT_EQ(seen, (Names{"cd src", "replace TMP PROG.BAK", "replace TMP PROG.PAS", "cd START",
                         "cd START"}));
}

TEST_F(DriverTest, FilesAreFormattedInDescendingNameOrder) {
  dir_.WriteFile("A.PAS", kSource);
  dir_.WriteFile("B.PAS", kOther);
  dir_.WriteFile("C.TXT", "not pascal");
  // Two readings go to each file, start and end. B.PAS comes first and takes 100.0 and 100.0,
  // giving 0.0; A.PAS takes 200.0 and 212.34, giving 12.3.
  disk().QueueTimes({100.0, 100.0, 200.0, 212.34});
  test::RunResult run = Run({"*"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner,
            "\r\nB.PAS\r\n" + test::StatsLine(kOther.size(), Formatted(kOther).size()) +
                "A.PAS\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size(), "12.3"));
  EXPECT_EQ(dir_.ReadFile("C.TXT"), "not pascal");
}

TEST_F(DriverTest, ElapsedTimeIsRoundedToOneDigitAndNeverNegative) {
  struct Case {
    double start, end;
    const char* shown;
  };
  // When the clock passes midnight the end is smaller than the start, and a day of 86400 seconds
  // is added: 0.7 - 86399.5 + 86400 = 1.2. The last row gives 0.01, shown as 0.0.
  const Case cases[] = {
      {10.0, 10.04, "0.0"},
      {3600.0, 3612.34, "12.3"},
      {86399.5, 0.7, "1.2"},  // across midnight
      {86399.99, 0.0, "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Without this the second row would start from formatted text, and the old size on the line
    // would be wrong.
    dir_.WriteFile("PROG.PAS", kSource);
    NewDisk();
    disk().QueueTimes({c.start, c.end});
    test::RunResult run = Run({"PROG"});
    EXPECT_EQ(
        run.after_banner,
        "\r\nPROG.PAS\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size(), c.shown));
  }
}

TEST(StatisticsLineTest, HasTheExactForm) {
  EXPECT_EQ(StatisticsLine(40, 47, 0.04), "  (from 40 Bytes to 47 Bytes in 0.0 seconds)");
  EXPECT_EQ(StatisticsLine(0, 0, 12.34), "  (from 0 Bytes to 0 Bytes in 12.3 seconds)");
  // Rounding may add a digit before the point: 99.96 becomes 100.0.
  EXPECT_EQ(StatisticsLine(2147483647, 1, 99.96),
            "  (from 2147483647 Bytes to 1 Bytes in 100.0 seconds)");
  // Both sizes need more than 32 bits; 4294967296 is 2^32 and would wrap to 0.
  EXPECT_EQ(StatisticsLine(5'000'000'000, 4'294'967'296, 0),
            "  (from 5000000000 Bytes to 4294967296 Bytes in 0.0 seconds)");
}

TEST_F(DriverTest, StarDotStarFindsOnlyPascalFilesInAnyCase) {
  // The first three names match. The others have a different extension, none, or one that is a
  // character too short or too long.
  for (const char* name : {"a.pas", "B.PAS", "c.Pas", "D.TXT", "E", "F.PA", "G.PASX"})
    dir_.WriteFile(name, kSource);
  test::RunResult run = Run({"*.*"});
  EXPECT_EQ(run.status, kExitSuccess);
  std::string stats = test::StatsLine(kSource.size(), Formatted(kSource).size());
  // Names are shown as the host spells them, in descending byte order.
  EXPECT_EQ(run.after_banner, "\r\nc.Pas\r\n" + stats + "a.pas\r\n" + stats + "B.PAS\r\n" + stats);
  // A backup gets .BAK in capitals whatever the case of the source's extension. The listing is in
  // ascending byte order, where capitals come before small letters.
  EXPECT_EQ(dir_.List(), (Names{"B.BAK", "B.PAS", "D.TXT", "E", "F.PA", "G.PASX", "a.BAK", "a.pas",
                                "c.BAK", "c.Pas"}));
}

// Only the pattern's directory part is a path; a name the search found is opened as spelled
// (and shown quoted, so that its backslash cannot pass for an escape).
TEST_F(DriverTest, FoundNameWithABackslashIsOpenedAsSpelled) {
  dir_.WriteFile("x\\y.pas", kSource);
  // A decoy: if the backslash in the found name were taken as a separator, x/y.pas would be
  // formatted instead.
  dir_.MakeDir("x");
  dir_.WriteFile("x/y.pas", kOther);
  test::RunResult run = Run({"*"});
  EXPECT_EQ(run.status, kExitSuccess);
  // The console shows "x\\y.pas" with two backslashes and the quotes; the literal doubles each of
  // those backslashes again.
  EXPECT_EQ(run.after_banner,
            "\r\n\"x\\\\y.pas\"\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size()));
  EXPECT_EQ(dir_.ReadFile("x\\y.pas"), Formatted(kSource));
  EXPECT_EQ(dir_.ReadFile("x\\y.BAK"), kSource);
  EXPECT_EQ(dir_.List("x"), Names{"y.pas"});
  EXPECT_EQ(dir_.ReadFile("x/y.pas"), kOther);
}

TEST_F(DriverTest, ExtensionPatternsThatMeanPascalFiles) {
  for (const char* pattern : {"PROG", "PROG.*", "PROG.???", "PROG.????", "prog.?", "prog.*?"}) {
    SCOPED_TRACE(pattern);
    // From the second pattern on, the PROG.BAK of the run before lies here too. PROG.* taken
    // literally would match it and PROG.TXT as well.
    dir_.WriteFile("PROG.PAS", kSource);
    dir_.WriteFile("PROG.TXT", kSource);
    test::RunResult run = Run({pattern});
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner,
              "\r\nPROG.PAS\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size()));
    EXPECT_EQ(dir_.ReadFile("PROG.TXT"), kSource);
  }
}

TEST_F(DriverTest, LoneFullStopFindsFilesWithoutExtension) {
  dir_.WriteFile("NOEXT", kSource);
  dir_.WriteFile("noext2", kOther);
  dir_.WriteFile("NOEXT.PAS", kSource);
  // The stop at the end means an empty extension, so NOEXT.PAS stays out although its name fits
  // noext*.
  test::RunResult run = Run({"noext*."});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner,
            "\r\nnoext2\r\n" + test::StatsLine(kOther.size(), Formatted(kOther).size()) +
                "NOEXT\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size()));
  EXPECT_EQ(dir_.ReadFile("NOEXT.PAS"), kSource);
  EXPECT_EQ(dir_.ReadFile("NOEXT.BAK"), kSource);
  EXPECT_EQ(dir_.ReadFile("noext2.BAK"), kOther);
}

TEST_F(DriverTest, DirectoryPartIsMadeCurrentAndNamesShowBare) {
  for (const char* pattern : {"Sub/x", "Sub\\x.pas", "Sub/../Sub/X.*"}) {
    SCOPED_TRACE(pattern);
    dir_.MakeDir("Sub");
    dir_.WriteFile("Sub/x.pas", kSource);
    // A file of the same name in the start directory; it would be formatted if the directory part
    // were dropped.
    dir_.WriteFile("x.pas", kOther);
    test::RunResult run = Run({pattern});
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner,
              "\r\nx.pas\r\n" + test::StatsLine(kSource.size(), Formatted(kSource).size()));
    EXPECT_EQ(dir_.ReadFile("Sub/x.pas"), Formatted(kSource));
    EXPECT_EQ(dir_.ReadFile("Sub/x.BAK"), kSource);
    EXPECT_EQ(dir_.ReadFile("x.pas"), kOther);
    // Takes the backup away as well, so the next pattern starts from the same state.
    std::filesystem::remove_all(dir_.PathOf("Sub"));
  }
}

TEST_F(DriverTest, NestedDirectoryPart) {
  dir_.MakeDir("a");
  dir_.MakeDir("a/b");
  dir_.WriteFile("a/b/PROG.PAS", kSource);
  test::RunResult run = Run({"a/b\\prog"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(dir_.ReadFile("a/b/PROG.PAS"), Formatted(kSource));
  EXPECT_EQ(dir_.List("a/b"), (Names{"PROG.BAK", "PROG.PAS"}));
}

TEST_F(DriverTest, DirectoryPartKeepsItsLetterCase) {
  dir_.MakeDir("Sub");
  dir_.WriteFile("Sub/PROG.PAS", kSource);
  // Case is ignored for the file name but not for the directory, so SUB does not lead to Sub.
  test::RunResult run = Run({"SUB/PROG"});
  EXPECT_EQ(run.after_banner, "\r\nPath not found\r\n");
  EXPECT_EQ(dir_.ReadFile("Sub/PROG.PAS"), kSource);
}

TEST_F(DriverTest, PrivateSourceStaysPrivate) {
  dir_.WriteFile("PROG.PAS", kSource);
  // Source and backup are both new files renamed into place, so the mode has to be carried over to
  // each.
  ASSERT_EQ(::chmod(dir_.PathOf("PROG.PAS").c_str(), 0600), 0);
  EXPECT_EQ(Run({"-s:60", "PROG"}).status, kExitSuccess);
  EXPECT_EQ(dir_.Mode("PROG.PAS"), 0600u);
  EXPECT_EQ(dir_.Mode("PROG.BAK"), 0600u);
}

TEST(SplitSourceSpecTest, SplitsIntoDirectoryNameAndExtension) {
  struct Case {
    const char* pattern;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The directory ends at the last slash, backslash or colon and keeps its case; name and
  // extension become capitals. An extension of wildcards alone becomes .PAS, while .p?s has
  // letters and stays .P?S. A lone stop stays as it is.
  const Case cases[] = {
      {"src\\prog", "src\\", "PROG", ".PAS"},
      {"Src/Sub/prog.inc", "Src/Sub/", "PROG", ".INC"},
      {"C:X", "C:", "X", ".PAS"},
      {"c:\\dir\\x.p", "c:\\dir\\", "X", ".P"},
      {"*.*", "", "*", ".PAS"},
      {"x.???", "", "X", ".PAS"},
      {"x.?????", "", "X", ".PAS"},
      {"x.*?*", "", "X", ".PAS"},
      {"x.pascal", "", "X", ".PASCAL"},
      {"x.", "", "X", "."},
      {"x.y.z", "", "X.Y", ".Z"},
      {"main.pas.orig", "", "MAIN.PAS", ".ORIG"},
      {"x.p?s", "", "X", ".P?S"},
      {"a/b\\c:d.e", "a/b\\c:", "D", ".E"},
      {"averyveryverylongname.pas", "", "AVERYVERYVERYLONGNAME", ".PAS"},
      {"dir.d/x", "dir.d/", "X", ".PAS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    SourceParts parts = SplitSourceSpec(c.pattern);
    EXPECT_EQ(parts.Directory, c.directory);
    EXPECT_EQ(parts.Name, c.name);
    EXPECT_EQ(parts.Extension, c.extension);
  }
}

TEST(DirectoryToEnterTest, DropsTheLastSeparatorExceptOfARoot) {
  // Cutting the separator from "/" would leave an empty name, and "C:" means the current directory
  // of the drive, not its root.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},   {"sub\\", "sub"}, {"sub/", "sub"}, {"a/b/", "a/b"},      {"\\", "\\"},
      {"/", "/"}, {"C:\\", "C:\\"}, {"C:", "C:"},    {"C:sub\\", "C:sub"},
  };
  for (const auto& [dir, entered] : cases) EXPECT_EQ(DirectoryToEnter(dir), entered) << dir;
}

}  // namespace
}  // namespace korva
