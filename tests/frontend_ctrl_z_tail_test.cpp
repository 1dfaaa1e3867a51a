// Text after the first Ctrl-Z is no program text: every way of running the program keeps
// it byte for byte behind one Ctrl-Z. Run as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/golden.h"
#include "support/korva_run.h"
#include "support/patch_tool.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

const std::string kZ = "\x1a";

struct TailCase {
  const char* what;
  std::string program;  // up to the first Ctrl-Z, without it
  std::string after;    // from the first Ctrl-Z on
};

const TailCase kTailCases[] = {
    {"tail after CR LF", "begin\r\n  x:=1;\r\nend.\r\n", kZ + "junk after\r\nmore;\r\n"},
    {"tail after a letter", "begin x:=1 end", kZ + "begin y:=2 end"},
    {"tail after ;", "begin x:=1; end;", kZ + "x:=1;"},
    {"several Ctrl-Z before the tail", "begin\r\nend.\r\n", kZ + kZ + kZ + "tail"},
    {"a tail holding a Ctrl-Z", "begin\r\nend.\r\n", kZ + "junk" + kZ + "more" + kZ + kZ},
    {"a long tail", "begin\r\nend.\r\n", kZ + std::string(200000, 'q') + "\r\n"},
    {"Ctrl-Z beyond the first read", "begin\r\n" + std::string(70000, ' ') + "x:=1\r\nend.\r\n",
     kZ + "tail"},
    {"empty tail", "begin\r\n  x:=1;\r\nend.\r\n", kZ},
    {"empty tail, several Ctrl-Z", "begin\r\nend.\r\n", kZ + kZ + kZ},
    {"only a tail", "", kZ + "junk"},
};

// What follows the run of Ctrl-Z characters that begins `after`.
std::string TailOf(const std::string& after) {
  size_t tail = after.find_first_not_of(kZ);
  return tail == std::string::npos ? "" : after.substr(tail);
}

// The formatted program text, then a Ctrl-Z unless it ends with one, then the tail; a text
// without a tail formats as it always does.
std::string Expected(const TailCase& c, const Args& options) {
  std::string tail = TailOf(c.after);
  if (tail.empty()) return test::FormatWithKorva(c.program + c.after, options);
  std::string formatted = test::FormatWithKorva(c.program + kZ, options);
  return (formatted.ends_with(kZ) ? formatted : formatted + kZ) + tail;
}

Args With(Args options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// In place (twice: the second run changes nothing), then --check, --unix, --stdin and
// --diff with patch, each giving the same bytes.
void CheckAllModes(const TailCase& c, const Args& options) {
  const std::string input = c.program + c.after;
  const std::string expected = Expected(c, options);
  const std::string expected_unix = test::UnixForm(expected);
  test::TempDir dir;
  dir.WriteFile("T.PAS", input);
  EXPECT_EQ(test::RunProgram(dir.path(), With(options, {"T"})).status, kExitSuccess);
  EXPECT_EQ(test::FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "in place";
  if (expected != input)
    EXPECT_EQ(dir.ReadFile("T.BAK"), input);
  else
    EXPECT_FALSE(dir.Exists("T.BAK"));  // a file that stays as it is gets no backup
  EXPECT_EQ(test::RunProgram(dir.path(), With(options, {"T"})).status, kExitSuccess);
  EXPECT_EQ(test::FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "second run";
  EXPECT_EQ(test::RunProgram(dir.path(), With(options, {"--check", "T"})).status, kExitSuccess);

  dir.WriteFile("T.PAS", input);
  EXPECT_EQ(test::RunProgram(dir.path(), With(options, {"--unix", "T"})).status, kExitSuccess);
  EXPECT_EQ(test::FirstDifference(expected_unix, dir.ReadFile("T.PAS")), "") << "--unix";

  test::ProgramResult filter =
      test::RunProgram(dir.path(), With(options, {"--stdin"}), {.input = input});
  EXPECT_EQ(test::FirstDifference(expected, filter.out), "") << "--stdin";
  filter = test::RunProgram(dir.path(), With(options, {"--stdin", "--unix"}), {.input = input});
  EXPECT_EQ(test::FirstDifference(expected_unix, filter.out), "") << "--stdin --unix";

  dir.WriteFile("T.PAS", input);
  test::ProgramResult diff = test::RunProgram(dir.path(), With(options, {"--diff", "T"}));
  dir.WriteFile("diff", diff.out);
  if (expected != input) {
    ASSERT_EQ(test::RunShell("cd '" + dir.path() + "' && patch -s -p0 < diff > /dev/null"), 0);
  }
  EXPECT_EQ(test::FirstDifference(expected, dir.ReadFile("T.PAS")), "") << "--diff, patch";
}

TEST(CtrlZTailTest, TheTailIsKeptInEveryMode) {
  for (const TailCase& c : kTailCases) {
    for (const Args& options : {Args{}, Args{"-s:60"}, Args{"-r:u", "-k"}}) {
      SCOPED_TRACE(std::string(c.what) + " " + (options.empty() ? "" : options[0]));
      CheckAllModes(c, options);
    }
  }
}

// The tail of the example in the manual stays exactly as it was.
TEST(CtrlZTailTest, TheTailIsNotFormatted) {
  test::TempDir dir;
  test::ProgramResult run =
      test::RunProgram(dir.path(), {"--stdin"},
                       {.input = "begin\r\n  x:=1;\r\nend.\r\n\x1ajunk after\r\nmore;\r\n"});
  EXPECT_EQ(run.out, "Begin\r\n  X := 1;\r\nEnd.\r\n\x1a\x1ajunk after\r\nmore;\r\n");
}

}  // namespace
}  // namespace korva
