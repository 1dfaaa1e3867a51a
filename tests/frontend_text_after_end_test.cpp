// Notes after the program's closing END. are no program text: every way of running the
// program keeps them byte for byte and formats only what comes before. Run as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/every_mode.h"
#include "support/golden.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

struct NotesCase {
  const char* what;
  std::string code;      // what the passes read
  std::string rest;      // the rest of the input
  std::string kept;      // what the result holds after the formatted code
  std::string expected;  // the result with the default options
};

const NotesCase kCases[] = {
    {"notes with apostrophes", "begin x:=1 end.",
     "\r\nCase doesn't matter\r\n  Writeln('(1) Attack');\r\n",
     "\r\nCase doesn't matter\r\n  Writeln('(1) Attack');\r\n",
     "Begin X := 1 End.\r\nCase doesn't matter\r\n  Writeln('(1) Attack');\r\n"},
    {"notes with a brace and (*", "program p;\r\nbegin\r\nwriteln\r\nend.",
     "\r\n{ an open brace (* and I'll\r\nsee\r\n", "\r\n{ an open brace (* and I'll\r\nsee\r\n",
     "Program p;\r\nBegin\r\n  WriteLn\r\nEnd.\r\n{ an open brace (* and I'll\r\nsee\r\n"},
    {"notes, then a Ctrl-Z tail", "begin end.", "\r\nnotes here\r\n\x1a\x1atail'",
     "\r\nnotes here\r\n\x1atail'", "Begin End.\r\nnotes here\r\n\x1atail'"},
    {"END . with blanks", "begin x:=1 end .", "\r\nsome text\r\n", "\r\nsome text\r\n",
     "Begin X := 1 End .\r\nsome text\r\n"},
    {"the full stop on a line of its own", "begin x:=1 end\r\n.", "\r\nsome text\r\n",
     "\r\nsome text\r\n", "Begin X := 1 End\r\n.\r\nsome text\r\n"},
    {"notes with LF line ends", "begin\nx:=1\nend.", "\nnote: it's\n", "\nnote: it's\n",
     "Begin\r\n  X := 1\r\nEnd.\nnote: it's\n"},
    // The text ends as it always did.
    {"END. followed only by line breaks and Ctrl-Z", "begin\r\nend.\r\n\r\n\x1a", "", "",
     "Begin\r\nEnd.\r\n\r\n\x1a\x1a"},
    {"END. only in a comment and a literal", "{ end. } x:='end.';\r\nmore text\r\n", "", "",
     "{ end. } X := 'end.';\r\nmore Text\r\n\x1a\x1a"},
    {"a unit without END.", "unit u;\r\ninterface\r\nimplementation\r\n", "", "",
     "Unit u;\r\nInterface\r\nImplementation\r\n\x1a\x1a"},
};

// The code formatted on its own, without the Ctrl-Z that ends it there when notes follow,
// then what is kept.
std::string Expected(const NotesCase& c, const Args& options) {
  std::string formatted = test::FormatWithKorva(c.code, options);
  if (c.kept.empty()) return formatted;
  if (formatted.ends_with('\x1a')) formatted.pop_back();
  return formatted + c.kept;
}

TEST(TextAfterEndTest, NotesAreKeptInEveryMode) {
  for (const NotesCase& c : kCases) {
    for (const Args& options : {Args{}, Args{"-s:60"}, Args{"-r:u", "-k"}}) {
      SCOPED_TRACE(std::string(c.what) + " " + (options.empty() ? "" : options[0]));
      std::string expected = Expected(c, options);
      if (options.empty()) {
        EXPECT_EQ(test::FirstDifference(c.expected, expected), "");
      }
      test::ExpectInEveryMode(c.code + c.rest, expected, options);
    }
  }
}

// The wrap pass never reaches the notes: a long line there stays whole.
TEST(TextAfterEndTest, TheWrapPassNeverCutsTheNotes) {
  test::TempDir dir;
  const std::string notes = "\r\n" + std::string(30, 'a') + " " + std::string(30, 'b') + " " +
                            std::string(30, 'c') + "\r\n";
  test::ProgramResult run =
      test::RunProgram(dir.path(), {"--stdin", "-s:40"}, {.input = "begin end." + notes});
  EXPECT_EQ(run.out, "Begin End." + notes);
}

}  // namespace
}  // namespace korva
