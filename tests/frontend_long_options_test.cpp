/*
 * Checks the options spelled with two dashes, first by calling single functions and then through
 * whole runs. The function tests cover the removal of known words from a command line, the choice
 * of the language server's mode and the conversion of line ends. The tests built on test::RunTest
 * put source files in dir_, start the program with Run, and compare the exit status, the console
 * text after the banner and the files left behind. Expected usage text is captured from the
 * program's own writers, and expected Unix output is derived from formatting the same text without
 * --unix.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formatter/format_source.h"
#include "frontend/console.h"
#include "frontend/korva.h"
#include "frontend/long_options.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/golden.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

using test::kSource;
const std::string kBadOption = "\r\nBad option!\r\nKORVA -h for help\r\n";

// What `write` puts on the console.
template <typename Write>
std::string ConsoleOf(Write write) {
  // The console is shared state, so it is redirected just for the call and set back to std::cout
  // before out goes out of scope.
  std::ostringstream out;
  SetConsole(out);
  // A write that finishes by throwing ProgramEnd has already put its text in out; swallowing the
  // exception lets the reset below run and the text be returned.
  try {
    write();
  } catch (const ProgramEnd&) {
  }
  SetConsole(std::cout);
  return out.str();
}

// Takes the text from Report itself, so a reworded usage needs no change here. The status passed
// in does not matter for the text: runs that end in failure are compared with it too.
std::string UsageLines() {
  return ConsoleOf([] { Report(kReportUsage, kExitSuccess); });
}

TEST(LongOptionsTest, OnlyTheKnownLongOptionsAreTakenOut) {
  Args words{"--check",     "-k",     "--diff", "PROG",     "--stdin",
             "--recursive", "--unix", "--help", "--version"};
  // TakeLongOptions edits the list it is given: known words go, and what remains keeps its order
  // for the driver.
  LongOptions options = TakeLongOptions(words);
  EXPECT_EQ(words, (Args{"-k", "PROG"}));
  EXPECT_TRUE(options.Check && options.Diff && options.Stdin && options.Recursive && options.Unix &&
              options.Help && options.Version);

  // Near misses: wrong case, one dash or three, an attached value, the option inside another word.
  // A word has to match a known option exactly, or it stays in the list.
  Args others{"--", "--x", "--CHECK", "-check", "--check=1", "---check", "-c:--check"};
  Args kept = others;
  EXPECT_FALSE(TakeLongOptions(kept).Any());
  EXPECT_EQ(kept, others);
}

// The server's command line: --lsp alone or with --mode=M (the last one holds); any other
// word goes to the driver, which refuses it.
TEST(LongOptionsTest, TheLanguageServerTakesOnlyAMode) {
  // std::nullopt means the words do not start the server. That covers a valid mode without --lsp,
  // an empty or unknown mode value and an empty command line.
  const std::pair<Args, std::optional<Dialect>> cases[] = {
      {{"--lsp"}, Dialect::kAuto},
      {{"--lsp", "--mode=fpc"}, Dialect::kLater},
      {{"--mode=delphi", "--lsp"}, Dialect::kLater},
      {{"--lsp", "--mode=fpc", "--mode=tp"}, Dialect::kTurboPascal},
      {{"--lsp", "--mode=auto"}, Dialect::kAuto},
      {{"--lsp", "--mode=pascal"}, std::nullopt},
      {{"--lsp", "--mode="}, std::nullopt},
      {{"--lsp", "--mode=fpc", "--check"}, std::nullopt},
      {{"--lsp", "--stdin-name=a.pas"}, std::nullopt},
      {{"--lsp", "-d:4"}, std::nullopt},
      {{"--lsp", "PROG"}, std::nullopt},
      {{"--mode=fpc"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [words, mode] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(LanguageServerMode(words), mode);
  }
}

using LongOptionRunTest = test::RunTest;

TEST_F(LongOptionRunTest, WordsWithTwoDashesThatAreNoLongOptionStayBadOptions) {
  // In the last case --unix is known and taken out, yet the bare "--" left behind is still
  // refused.
  const Args cases[] = {{"--", "PROG"},      {"--x", "PROG"},      {"PROG", "--checks"},
                        {"--Check", "PROG"}, {"--check=", "PROG"}, {"--unix", "--", "PROG"}};
  for (const Args& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    dir_.WriteFile("PROG.PAS", kSource);
    test::RunResult run = Run(args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.after_banner, kBadOption);
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), kSource);
    // No backup or other new file may appear, so the refusal has to come before the source is
    // touched.
    EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
  }
}

// A command line with no words at all shows the same usage but ends in success; one long option
// without a source name makes it a failure.
TEST_F(LongOptionRunTest, LongOptionsWithoutSourceNameGiveTheUsageAsAFailure) {
  for (const char* option : {"--check", "--diff", "--unix", "--recursive"}) {
    SCOPED_TRACE(option);
    test::RunResult run = Run({option});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.after_banner, UsageLines());
  }
}

TEST_F(LongOptionRunTest, HelpShowsTheUsageTextAndTheLongOptions) {
  dir_.WriteFile("PROG.PAS", kSource);
  std::string long_lines = ConsoleOf([] { WriteLongOptionHelp(); });
  // The pattern asks for the option at the start of a line with a blank after it, so a mention
  // inside a description does not count.
  for (const char* option :
       {"--check", "--diff", "--stdin", "--recursive", "--unix", "--help", "--version"})
    EXPECT_NE(long_lines.find(std::string("\r\n") + option + " "), std::string::npos) << option;
  // In the second list -q would be a bad option by itself, so --help has to win before the other
  // words are judged.
  for (const Args& args : {Args{"--help"}, Args{"-q", "--help", "PROG"}}) {
    test::RunResult run = Run(args);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_EQ(run.after_banner, UsageLines() + long_lines);
  }
  EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
}

TEST_F(LongOptionRunTest, VersionShowsTheBannerAlone) {
  dir_.WriteFile("PROG.PAS", kSource);
  test::RunResult run = Run({"--version", "PROG"});
  EXPECT_EQ(run.status, kExitSuccess);
  // The run stops after the banner: the source name is given but neither reported nor formatted.
  EXPECT_EQ(run.after_banner, "");
  EXPECT_EQ(dir_.List(), Names{"PROG.PAS"});
}

TEST(UnixLineEndsTest, TurnsCrLfIntoLfAndDropsTheFinalCtrlZ) {
  struct Case {
    std::string text, unix_text;
  };
  // Only the CR directly before an LF goes, so "a\r\r\n" keeps its first CR. Ctrl-Z characters
  // that end the text vanish; if other bytes follow them, one Ctrl-Z stays and those bytes keep
  // their CR LF. Some literals are split because a hex escape would otherwise swallow a following
  // "a" or "b" as a further digit.
  const Case cases[] = {
      {"a\r\nb\r\n\x1a", "a\nb\n"},
      {"a\r\nb\x1a\x1a", "a\nb"},
      {"a\rb\n", "a\rb\n"},
      {"a\r\r\n", "a\r\n"},
      {"\x1a"
       "a\r\n",
       "\x1a"
       "a\r\n"},  // a tail after the program text stays as it is
      {"a\r\n\x1a\x1a"
       "b\r\n",
       "a\n\x1a"
       "b\r\n"},
      {"", ""},
      {"\x1a\x1a", ""},
      {"a\r", "a\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithUnixLineEnds(c.text), c.unix_text) << c.text;
    // The test helper supplies expected results for the run test below, so it is held to the same
    // table as the program's function.
    EXPECT_EQ(test::UnixForm(c.text), c.unix_text) << c.text;
  }
}

TEST_F(LongOptionRunTest, UnixWritesLfLineBreaksAndNoCtrlZInPlace) {
  const Args option_sets[] = {{}, {"-s:40"}, {"-k", "-d:4"}};
  const std::string text = kSource + "{ a comment that is long enough to be wrapped at forty }\n";
  for (const Args& options : option_sets) {
    SCOPED_TRACE(options.empty() ? "no options" : options[0]);
    dir_.WriteFile("PROG.PAS", text);
    // The same text and options without --unix: the switch may change line ends and the final
    // Ctrl-Z, but not the layout.
    std::string classic = test::FormatWithKorva(text, options);
    Args args = options;
    args.insert(args.end(), {"--unix", "PROG"});
    test::RunResult run = Run(args);
    EXPECT_EQ(run.status, kExitSuccess);
    std::string expected = test::UnixForm(classic);
    EXPECT_EQ(dir_.ReadFile("PROG.PAS"), expected);
    EXPECT_EQ(dir_.ReadFile("PROG.BAK"), text);
    // The statistics count the bytes written with LF, not those of the classic form.
    EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n" + test::StatsLine(text.size(), expected.size()));
    // The source is the same in each round, so a backup left from the last one would satisfy the
    // check above; emptying it forces the next run to write its own.
    dir_.WriteFile("PROG.BAK", "");
  }
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// --mode decides the dialect for every text; auto reads each text's own marks, in place and
// through --stdin alike, and an unknown mode is a bad option.
TEST_F(LongOptionRunTest, ModeDecidesTheDialectOfEveryText) {
  const std::string plain = "type\nT = class\nprivate\nX: Integer;\nend;\n";
  const std::string marked = "{$mode objfpc}\n" + plain;
  // The two layouts differ in the field after Private: two blanks here, four in the later dialect.
  // They are fragments, searched for inside the output.
  const std::string tp_layout = "Type\r\n  T = class\r\n  Private\r\n  X: Integer;\r\n";
  const std::string later_layout = "Type\r\n  T = class\r\n  Private\r\n    X: Integer;\r\n";
  struct Case {
    Args mode;
    const std::string& text;
    const std::string& layout;
  };
  // The last case shows that a given mode overrides the text's own mark, the first that no mode
  // behaves like auto on an unmarked text.
  const Case cases[] = {
      {{}, plain, tp_layout},
      {{"--mode=auto"}, marked, later_layout},
      {{"--mode=fpc"}, plain, later_layout},
      {{"--mode=delphi"}, plain, later_layout},
      {{"--mode=tp"}, marked, tp_layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.empty() ? "no mode" : c.mode[0]);
    dir_.WriteFile("PROG.PAS", c.text);
    Args args = c.mode;
    args.push_back("PROG");
    ASSERT_EQ(Run(args).status, kExitSuccess);
    std::string in_place = dir_.ReadFile("PROG.PAS");
    EXPECT_NE(in_place.find(c.layout), std::string::npos) << in_place;
    std::istringstream in(c.text);
    std::ostringstream out, err;
    test::FaultyDisk disk;
    Args filter = c.mode;
    filter.push_back("--stdin");
    EXPECT_EQ(RunKorva(filter, in, out, err, disk), kExitSuccess);
    // The filter has to produce the same bytes as the run in place.
    EXPECT_EQ(out.str(), in_place);
  }
  // A file whose style a korva.cfg gives is read in the mode as well.
  dir_.WriteFile("korva.cfg", "-d:2\r\n");
  // The file was rewritten by the loop, so it is reset to the unmarked text, where only --mode can
  // bring the later layout. The step of 2 in korva.cfg equals the default, so the expected
  // fragment still fits.
  dir_.WriteFile("PROG.PAS", plain);
  ASSERT_EQ(Run({"--mode=fpc", "--recursive", "PROG"}).status, kExitSuccess);
  EXPECT_NE(dir_.ReadFile("PROG.PAS").find(later_layout), std::string::npos);
  dir_.WriteFile("PROG.PAS", plain);
  test::RunResult run = Run({"--mode=pascal", "PROG"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, kBadOption);
}

}  // namespace
}  // namespace korva
