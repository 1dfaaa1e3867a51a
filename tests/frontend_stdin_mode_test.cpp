/*
 * Checks the --stdin mode, in which the program reads a source from standard input and writes the
 * formatted text to standard output. Most tests call RunKorva in this process through Filter, with
 * string streams for the three standard streams; the last one runs the real binary from a shell.
 * The expected text mostly comes from FormatWithKorva, so both ways of running are held to the
 * same bytes. The in-memory bound, TMPDIR and the current directory belong to the whole process,
 * so a test that changes one sets it back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "frontend/korva.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/golden.h"
#include "support/korva_run.h"
#include "support/patch_tool.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

using test::kSource;
const std::string kBadOption = "\r\nBad option!\r\nKORVA -h for help\r\n";

struct FilterRun {
  int status = -1;
  std::string out, err;
};

// Output and messages get separate streams, so a test can tell which one a text went to. Each call
// has its own disk with no failure pending.
FilterRun Filter(const Args& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  test::FaultyDisk disk;
  FilterRun run;
  run.status = RunKorva(args, in, out, err, disk);
  run.out = out.str();
  run.err = err.str();
  return run;
}

class StdinGoldenTest : public testing::TestWithParam<test::GoldenCase> {};

TEST_P(StdinGoldenTest, WritesWhatTheInPlaceRunWrites) {
  const test::GoldenCase& c = GetParam();
  std::string in_place = test::FormatWithKorva(c.input, c.options);
  Args args = c.options;
  args.push_back("--stdin");
  FilterRun run = Filter(args, c.input);
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::FirstDifference(in_place, run.out), "");
  // args still holds --stdin, so this second run adds only the change of line ends.
  args.push_back("--unix");
  run = Filter(args, c.input);
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(test::FirstDifference(test::UnixForm(in_place), run.out), "");
}

// Without this, GoogleTest adds a failing test when the fixture directory yields no cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StdinGoldenTest);
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, StdinGoldenTest,
                         testing::ValuesIn(test::LoadGoldenCases(KORVA_TESTDATA_DIR)),
                         [](const auto& info) { return info.param.name; });

TEST(StdinModeTest, MessagesGoToTheErrorStreamAndNothingToStandardOutput) {
  struct Case {
    Args args;
    std::string err;
  };
  // The last row gets a file error instead of the complaint; it relies on there being no
  // NOWORDS.TXT in the current directory.
  const Case cases[] = {
      {{"--stdin", "PROG"}, kBadOption},
      {{"PROG.PAS", "--stdin"}, kBadOption},
      {{"--stdin", "-q"}, kBadOption},
      {{"--stdin", "--x"}, kBadOption},
      {{"--stdin", "--check"}, kBadOption},
      {{"--stdin", "--diff"}, kBadOption},
      {{"--stdin", "--recursive"}, kBadOption},
      {{"--stdin", "-s:60", "-y:61"}, kBadOption},
      {{"--stdin", "-o:NOWORDS.TXT"}, "\r\nFile not found\r\n"},
  };
  for (const Case& c : cases) {
    // Reads two arguments, so a new row needs at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    FilterRun run = Filter(c.args, kSource);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(StdinModeTest, TakesOptionsAndConfigurationFilesButNoSourceName) {
  test::TempDir dir;
  dir.WriteFile("UPPER.CFG", "-r:u");
  dir.WriteFile("NAMED.CFG", "-r:u PROG");
  // The -c options below name their files relative to the current directory.
  dir.Enter();
  FilterRun run = Filter({"--stdin", "-c:UPPER.CFG"}, "begin end.");
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out, test::FormatWithKorva("begin end.", {"-r:u"}));
  // The PROG inside the file counts like a source name on the command line and gets the same
  // complaint.
  run = Filter({"--stdin", "-c:NAMED.CFG"}, "begin end.");
  dir.Leave();
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err, kBadOption);
  // Only the two files written above remain, so neither run left an output or backup file.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"NAMED.CFG", "UPPER.CFG"}));
}

TEST(StdinModeTest, EmptyInputGivesEmptyOutput) {
  FilterRun run = Filter({"--stdin"}, "");
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// Input is read in chunks: one that fits the bound is joined once, a larger one goes to a
// private file chunk by chunk, also when the bound falls inside a chunk; each way gives the
// same bytes, for a text that changes and for one that stays.
TEST(StdinModeTest, InputOfManyChunksGivesTheSameBytesInMemoryAndStreamed) {
  // The loop adds lines of 52 bytes to these 19 until the text has 300007; the last line makes it
  // 300013. Bounds of 100000 and 0 are both below that, so those rounds stream.
  std::string input = "program p;\r\nbegin\r\n";
  while (input.size() < 300000) input += "if a<b then writeln('some text', 1+2) else c:=d*3;\r\n";
  input += "end.\r\n";
  std::string formatted = test::FormatWithKorva(input, {});
  // If formatting changed nothing, both runs below would test the same case. It stands before the
  // bound is touched, so leaving early here needs no reset.
  ASSERT_NE(formatted, input);
  for (int64_t bound : {kInMemoryBound, int64_t{100000}, int64_t{0}}) {
    SCOPED_TRACE(bound);
    SetInMemoryBoundForTesting(bound);
    FilterRun run = Filter({"--stdin"}, input);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::FirstDifference(formatted, run.out), "");
    run = Filter({"--stdin"}, formatted);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(test::FirstDifference(formatted, run.out), "");
  }
  // -1 is not a size but takes the test's bound away, so later tests run with the usual one.
  SetInMemoryBoundForTesting(-1);
}

// A large input's private files go into $TMPDIR opened once: the directories on its way are
// taken as the user named them (here through a link), its own name never through a link, so
// a scratch directory swapped for one gets no file. A text in memory needs none at all.
TEST(StdinModeTest, TheScratchDirectoryIsTakenAsNamedButNeverThroughALinkOfItsOwn) {
  test::TempDir dir;
  dir.MakeDir("real");
  dir.MakeDir("real/tmp");
  dir.MakeSymlink("real", "via");
  dir.MakeSymlink("real/tmp", "tmp-link");
  std::string formatted = test::FormatWithKorva(kSource, {});
  struct Case {
    const char* tmpdir;
    int64_t bound;
    int status;
  };
  // via/tmp has its link on the way and is accepted, with or without a final slash. tmp-link is
  // itself a link, so it fails when streaming needs a file there, and does no harm when the text
  // stays in memory.
  for (const Case& c : {Case{"via/tmp", 0, kExitSuccess}, Case{"via/tmp/", 0, kExitSuccess},
                        Case{"tmp-link", 0, kExitFailure}, Case{"tmp-link", -1, kExitSuccess}}) {
    SCOPED_TRACE(std::string(c.tmpdir) + (c.bound == 0 ? ", streamed" : ", in memory"));
    ::setenv("TMPDIR", dir.PathOf(c.tmpdir).c_str(), 1);
    SetInMemoryBoundForTesting(c.bound);
    FilterRun run = Filter({"--stdin"}, kSource);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.status == kExitSuccess ? formatted : "");
    if (c.status != kExitSuccess) {
      EXPECT_NE(run.err.find("Path not found"), std::string::npos) << run.err;
    }
    // Streaming leaves nothing behind in the directory that all these names lead to.
    EXPECT_EQ(dir.List("real/tmp"), std::vector<std::string>{});
  }
  ::unsetenv("TMPDIR");
  SetInMemoryBoundForTesting(-1);
}

// The program itself as a pipe: every byte passes the standard streams unchanged.
TEST(StdinModeTest, TheProgramWorksAsAFilter) {
  test::TempDir dir;
  // Control bytes, a byte above 127 and a final CR without LF would show a stream that translates
  // or drops characters.
  std::string input = kSource + "x:='a\x01\x1b\xff';\r\n{ \x7f }\r";
  dir.WriteFile("in.pas", input);
  std::string command = std::string("cd '") + dir.path() + "' && '" + KORVA_BINARY +
                        "' --stdin -r:u < in.pas > out.pas 2> err.txt";
  EXPECT_EQ(test::RunShell(command), 0);
  EXPECT_EQ(dir.ReadFile("err.txt"), "");
  EXPECT_EQ(test::FirstDifference(test::FormatWithKorva(input, {"-r:u"}), dir.ReadFile("out.pas")),
            "");
  // The shell empties out.pas before the program starts, so the empty file checked below belongs
  // to this refused run, not to the one above.
  command = std::string("cd '") + dir.path() + "' && '" + KORVA_BINARY +
            "' --stdin in.pas < in.pas > out.pas 2> err.txt";
  EXPECT_EQ(test::RunShell(command), kExitFailure);
  EXPECT_EQ(dir.ReadFile("out.pas"), "");
  EXPECT_EQ(dir.ReadFile("err.txt"), kBadOption);
}

}  // namespace
}  // namespace korva
