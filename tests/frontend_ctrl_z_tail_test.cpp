// Text after the first Ctrl-Z is no program text: every way of running the program keeps
// it byte for byte behind one Ctrl-Z. Run as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/every_mode.h"
#include "support/golden.h"
#include "support/korva_run.h"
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

TEST(CtrlZTailTest, TheTailIsKeptInEveryMode) {
  for (const TailCase& c : kTailCases) {
    for (const Args& options : {Args{}, Args{"-s:60"}, Args{"-r:u", "-k"}}) {
      SCOPED_TRACE(std::string(c.what) + " " + (options.empty() ? "" : options[0]));
      test::ExpectInEveryMode(c.program + c.after, Expected(c, options), options);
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
