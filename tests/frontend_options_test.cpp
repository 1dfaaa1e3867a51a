/*
 * Checks how ParseCommandLine turns command line words and configuration files into settings, a
 * source name and console text. Each parse works on an OptionParse that carries the settings and
 * writes to the fixture's string stream, while configuration files are real files in a temporary
 * directory read through a FaultyDisk. Two tables hold the bulk of the cases, one for command
 * lines that end the program and one for those that let it go on. Both loops call SetUp again for
 * each row, then Config, then Parse, since the file must exist before it is read. The remaining
 * tests cover read errors, the information screens and the line rules of configuration files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "style/options.h"
#include "style/settings.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"
#include "words/dictionary.h"
#include "words/list_file_reader.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

// Must differ from both exit statuses, or value_or in Parse could not tell a finished parse from
// an ended program.
constexpr int kReturned = -1;  // ParseCommandLine took all words: a run follows
const std::string kBadOption = "\r\nBad option!\r\nKORVA -h for help\r\n";
const std::string kNotInConfig =
    "\r\nNot allowed option in the config file!\r\nKORVA -h for help\r\n";
// Just the beginning of a longer text. The refusal loop compares a prefix when a row names this
// constant, and the whole output otherwise.
const std::string kUsageStart = "\r\nUsage: KORVA [options] source[.PAS]\r\noptions:\r\n";

// std::tie gives a tuple of references, so two records are compared field by field with one ==. A
// field missing here goes unnoticed by the acceptance table: ConfigFile is compared separately
// there, and a new setting has to be added to this list.
auto Fields(const SettingsRecord& s) {
  return std::tie(s.ConvertWords, s.Structure, s.KeepCompact, s.IndentStep, s.LineLength,
                  s.CommentColumnSet, s.CommentColumn, s.InfoOnly, s.OwnWordsFile, s.Cases.Function,
                  s.Cases.Procedure, s.Cases.Reserved, s.Cases.Type, s.Cases.Variable);
}

// Fixture for one parse at a time. The parse refers to out_ and disk_, so parse_ is declared after
// them and destroyed before them. dir_ and disk_ live through the whole test, which means a
// configuration file stays in place when SetUp is called again.
class OptionsTest : public testing::Test {
 protected:
  // A fresh parse: the default settings, no source name, nothing written yet.
  void SetUp() override {
    // Clears the text of the previous parse; without this, a later row would see the output of
    // earlier ones.
    out_.str("");
    parse_.emplace(out_, disk_);
  }
  // Parses `args` (CFG stands for "-c:" and the configuration file written by Config);
  // returns the exit status of the program's end, or kReturned.
  int Parse(Args args) {
    // args is a copy, so replacing CFG leaves the caller's row as it was; the acceptance loop
    // still looks for "CFG" there afterwards.
    for (std::string& arg : args)
      if (arg == "CFG") arg = "-c:" + dir_.PathOf("korva.cfg");
    return ParseCommandLine(args, *parse_).value_or(kReturned);
  }
  void Config(const std::string& bytes) { dir_.WriteFile("korva.cfg", bytes); }

  test::TempDir dir_;
  test::FaultyDisk disk_;
  std::ostringstream out_;
  std::optional<OptionParse> parse_;
};

// One command line that ends the program. The config text is written even when args does not name
// CFG, and then plays no part.
struct Refusal {
  Args args;
  std::string config;  // contents of the configuration file CFG
  std::string output;  // exact console text, or the start of the usage text
  int status;
};

TEST_F(OptionsTest, EveryRefusalWritesItsMessageAndEndsWithItsStatus) {
  // The rows mark the limits from outside, and the acceptance table from inside: -d takes 0 to 10,
  // -s 40 to 255 and -y 1 to 255. A comment column may not lie beyond the line length, whichever
  // option comes first: 61 with 60 fails in both orders. A second -s may not exceed the first, so
  // 100 then 120 is refused while 120 then 100 is accepted. In a configuration file the letters a,
  // b and c are refused before their form is looked at, hence the different message for "-bogus".
  const std::vector<Refusal> cases = {
      // Usage the user asked for.
      {{}, "", kUsageStart, kExitSuccess},
      {{"?"}, "", kUsageStart, kExitSuccess},
      {{"?", "x.pas"}, "", kUsageStart, kExitSuccess},
      {{"-h"}, "", kUsageStart, kExitSuccess},
      {{"x.pas", "-H", "-q"}, "", kUsageStart, kExitSuccess},
      {{"CFG", "x.pas"}, "-k -h", kUsageStart, kExitSuccess},
      // Usage because no source name was given.
      {{"-k"}, "", kUsageStart, kExitFailure},
      {{"CFG"}, "-k # x.pas", kUsageStart, kExitFailure},
      // First character not allowed.
      {{"..\\x.pas"}, "", kBadOption, kExitFailure},
      {{".x"}, "", kBadOption, kExitFailure},
      {{"\\x.pas"}, "", kBadOption, kExitFailure},
      {{"x.pas", "/y"}, "", kBadOption, kExitFailure},
      {{"x.pas", ":k"}, "", kBadOption, kExitFailure},
      // Unknown letters and wrong forms.
      {{"x.pas", "-"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-e"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-ab"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-kx"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-w1"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-h2"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-b:"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-b:x"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-b:ff"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-b=f"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-f:x"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-p:"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-r:uu"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-tu"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-v;l"}, "", kBadOption, kExitFailure},
      // Numbers: form and range.
      {{"x.pas", "-d:11"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:010"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:-1"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:x"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:$"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:+"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:$G"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:1x"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-d:a"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:9F"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:39"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:256"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:1000"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:100", "-s:120"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-y:0"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-y:256"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-y:-5"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-s:60", "-y:61"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-y:61", "-s:60"}, "", kBadOption, kExitFailure},
      // Files and source names.
      {{"x.pas", "-c:"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-o:"}, "", kBadOption, kExitFailure},
      {{"x.pas", "-c"}, "", kBadOption, kExitFailure},
      {{"a.pas", "b.pas"}, "", kBadOption, kExitFailure},
      {{"a.pas", "CFG"}, "b.pas", kBadOption, kExitFailure},
      {{"CFG", "a.pas"}, "b.pas", kBadOption, kExitFailure},
      {{"x.pas", "-c:" + std::string("/no/such/korva.cfg")},
       "",
       "\r\nPath not found\r\n",
       kExitFailure},
      // Inside a configuration file.
      {{"x.pas", "CFG"}, "-B:F", kNotInConfig, kExitFailure},
      {{"x.pas", "CFG"}, "-a", kNotInConfig, kExitFailure},
      {{"x.pas", "CFG"}, "-C:X", kNotInConfig, kExitFailure},
      {{"x.pas", "CFG"}, "-bogus", kNotInConfig, kExitFailure},
      {{"x.pas", "CFG"}, "-k\r\n-q", kBadOption, kExitFailure},
      {{"x.pas", "CFG"}, "..\\y.pas", kBadOption, kExitFailure},
      {{"x.pas", "CFG"}, "-s:300", kBadOption, kExitFailure},
  };
  for (const Refusal& c : cases) {
    // The framework calls SetUp once per test, not per row, so the loop has to renew the parse
    // itself.
    SetUp();
    Config(c.config);
    std::string what = ::testing::PrintToString(c.args) + " config '" + c.config + "'";
    EXPECT_EQ(Parse(c.args), c.status) << what;
    if (c.output == kUsageStart) {
      EXPECT_EQ(out_.str().substr(0, kUsageStart.size()), kUsageStart) << what;
    } else {
      EXPECT_EQ(out_.str(), c.output) << what;
    }
    // A refusal in the middle of a configuration file, such as "-k" followed by "-q", must still
    // close that file.
    EXPECT_EQ(disk_.open_handles(), 0) << what;
  }
}

// Here the directory exists and the file does not. The refusal table has the other case, a missing
// directory, which gives "Path not found".
TEST_F(OptionsTest, AMissingConfigurationFileEndsWithFileNotFound) {
  EXPECT_EQ(Parse({"x.pas", "-c:" + dir_.PathOf("missing.cfg")}), kExitFailure);
  EXPECT_EQ(out_.str(), "\r\nFile not found\r\n");
}

TEST_F(OptionsTest, AReadFailureInTheConfigurationFileIsReported) {
  Config("-k -w -d:4\r\n");
  // The pattern limits the failure to the configuration file, whose reading then breaks off with a
  // disk error instead of ending normally.
  disk_.FailReadsAfter(3, kDiskReadError, "*korva.cfg");
  EXPECT_EQ(Parse({"x.pas", "CFG"}), kExitFailure);
  EXPECT_EQ(out_.str(), "\r\nDisk read error\r\n");
  EXPECT_EQ(disk_.open_handles(), 0);
}

TEST_F(OptionsTest, NothingAfterAFaultyArgumentTakesEffect) {
  // Words take effect one by one from the left, so -k and -w after the faulty word leave their
  // settings at the defaults.
  EXPECT_EQ(Parse({"x.pas", "-ab", "-k", "-w"}), kExitFailure);
  EXPECT_FALSE(parse_->settings.KeepCompact);
  EXPECT_TRUE(parse_->settings.ConvertWords);

  SetUp();
  Config("-k -q -w\r\n-d:4\r\n");
  // The same rule across a file: -k comes before the faulty -q and holds. The -w on the same line,
  // the -d:4 on the next line and the -s:60 back on the command line are not reached, which leaves
  // the step at 2 and the length at 255.
  EXPECT_EQ(Parse({"x.pas", "CFG", "-s:60"}), kExitFailure);
  EXPECT_TRUE(parse_->settings.KeepCompact);
  EXPECT_TRUE(parse_->settings.ConvertWords);
  EXPECT_EQ(parse_->settings.IndentStep, 2);
  EXPECT_EQ(parse_->settings.LineLength, 255);
}

// One command line that parses to the end. change turns a default record into the expected one, so
// a row names just the settings that differ.
struct Acceptance {
  Args args;
  std::string config;
  std::function<void(SettingsRecord&)> change;  // from the defaults
  std::string source;
};

TEST_F(OptionsTest, AcceptedFormsSetTheirFields) {
  using S = SettingsRecord;
  // A "$" marks a hexadecimal number: $64 is 6*16+4, a length of 100. -d:0 also switches Structure
  // off, and a later -d:3 sets the step without switching it on again. A configuration file counts
  // at its place among the words: with -d:4 in the file, "-d:6 CFG" ends at 4 and "CFG -d:6" at 6.
  const std::vector<Acceptance> cases = {
      {{"x.pas"}, "", [](S&) {}, "x.pas"},
      {{"*.pas", "-k", "-w"},
       "",
       [](S& s) { s.KeepCompact = true, s.ConvertWords = false; },
       "*.pas"},
      {{"-S:60", "Src\\Prog"}, "", [](S& s) { s.LineLength = 60; }, "Src\\Prog"},
      {{"x", "-s:40"}, "", [](S& s) { s.LineLength = 40; }, "x"},
      {{"x", "-s:255"}, "", [](S&) {}, "x"},
      {{"x", "-s:$64"}, "", [](S& s) { s.LineLength = 100; }, "x"},
      {{"x", "-s:120", "-s:100"}, "", [](S& s) { s.LineLength = 100; }, "x"},
      {{"x", "-s:80", "-s:80"}, "", [](S& s) { s.LineLength = 80; }, "x"},
      {{"x", "-d:10"}, "", [](S& s) { s.IndentStep = 10; }, "x"},
      {{"x", "-d:$A"}, "", [](S& s) { s.IndentStep = 10; }, "x"},
      {{"x", "-D:$a"}, "", [](S& s) { s.IndentStep = 10; }, "x"},
      {{"x", "-d:+3"}, "", [](S& s) { s.IndentStep = 3; }, "x"},
      {{"x", "-d:0"}, "", [](S& s) { s.IndentStep = 0, s.Structure = false; }, "x"},
      {{"x", "-d:0", "-d:3"}, "", [](S& s) { s.IndentStep = 3, s.Structure = false; }, "x"},
      {{"x", "-y:1"}, "", [](S& s) { s.CommentColumnSet = true; }, "x"},
      {{"x", "-y:255"}, "", [](S& s) { s.CommentColumnSet = true, s.CommentColumn = 255; }, "x"},
      {{"x", "-y:60", "-s:60"},
       "",
       [](S& s) { s.CommentColumnSet = true, s.CommentColumn = 60, s.LineLength = 60; },
       "x"},
      {{"x", "-f:U", "-p:l", "-R:u", "-t:L", "-v:u"},
       "",
       [](S& s) {
         // The row mixes upper and lower case in the option letters and in the values; neither
         // makes a difference.
         s.Cases.Function = kUpperCase, s.Cases.Procedure = kLowerCase,
         s.Cases.Reserved = kUpperCase;
         s.Cases.Type = kLowerCase, s.Cases.Variable = kUpperCase;
       },
       "x"},
      {{"x", "-f:u", "-f:l"}, "", [](S& s) { s.Cases.Function = kLowerCase; }, "x"},
      {{"x", "-o:Dir/Own.TXT"}, "", [](S& s) { s.OwnWordsFile = "Dir/Own.TXT"; }, "x"},
      // Configuration files.
      {{"x", "CFG"}, "", [](S&) {}, "x"},
      {{"CFG"}, "prog.pas", [](S&) {}, "prog.pas"},
      {{"CFG"},
       "-k\r\n-d:4 # indent\r\n\r\n  prog.pas",
       [](S& s) { s.KeepCompact = true, s.IndentStep = 4; },
       "prog.pas"},
      {{"x", "CFG"},
       "-s:78 -k # my settings",
       [](S& s) { s.LineLength = 78, s.KeepCompact = true; },
       "x"},
      {{"x", "CFG"}, "-o:C:\\DIR\\OWN.TXT", [](S& s) { s.OwnWordsFile = "C:\\DIR\\OWN.TXT"; }, "x"},
      {{"x", "-d:6", "CFG"}, "-d:4", [](S& s) { s.IndentStep = 4; }, "x"},
      {{"x", "CFG", "-d:6"}, "-d:4", [](S& s) { s.IndentStep = 6; }, "x"},
      {{"x", "CFG", "CFG"},
       "-d:0\r\n-d:5",
       [](S& s) { s.IndentStep = 5, s.Structure = false; },
       "x"},
  };
  for (const Acceptance& c : cases) {
    SetUp();
    Config(c.config);
    std::string what = ::testing::PrintToString(c.args) + " config '" + c.config + "'";
    EXPECT_EQ(Parse(c.args), kReturned) << what;
    SettingsRecord expected;
    c.change(expected);
    // The expected name is the full path, because Parse puts that in place of CFG before parsing.
    if (std::find(c.args.begin(), c.args.end(), "CFG") != c.args.end())
      expected.ConfigFile = dir_.PathOf("korva.cfg");
    EXPECT_TRUE(Fields(parse_->settings) == Fields(expected)) << what;
    EXPECT_EQ(parse_->settings.ConfigFile, expected.ConfigFile) << what;
    EXPECT_EQ(parse_->source, c.source) << what;
    // An accepted command line without information options stays silent.
    EXPECT_EQ(out_.str(), "") << what;
  }
}

// The about screen: its fixed lines around the contact lines, counts right-aligned.
TEST_F(OptionsTest, AboutScreenShowsTheCountsOfTheTables) {
  // The screen needs no source name: the parse runs to its end, and InfoOnly records that
  // information was asked for.
  EXPECT_EQ(Parse({"-A"}), kReturned);
  EXPECT_TRUE(parse_->settings.InfoOnly);
  const std::string text = out_.str();
  const std::string head = "\r\nUse it only on your own risk!\r\n\r\n";
  // These numbers are tied to the builtin word tables, so adding or removing a word there changes
  // this text. Counts fill five columns: 85 gets three blanks in front, 138 gets two.
  const std::string tail =
      "\r\n\r\nKORVA 1.01 recognizes following builtin keywords:\r\n"
      "   85 functions\r\n"
      "  138 procedures\r\n"
      "   62 reserved words\r\n"
      "   33 types\r\n"
      "  226 variables and constants\r\n";
  // An assertion that stops the test, because the subtractions below are unsigned and would wrap
  // around on a shorter text. The strict comparison also demands at least one character of contact
  // text.
  ASSERT_GT(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // What lies between the fixed parts. The head ends with an empty line and the tail starts with
  // one, so the contact lines must form one block without an empty line of their own.
  const std::string contact = text.substr(head.size(), text.size() - head.size() - tail.size());
  EXPECT_EQ(contact.find("\r\n\r\n"), std::string::npos) << contact;
}

TEST_F(OptionsTest, ListingsAreFollowedByAnEmptyLineAndNeedNoSourceName) {
  EXPECT_EQ(Parse({"-B:T"}), kReturned);
  EXPECT_TRUE(parse_->settings.InfoOnly);
  const std::string types = out_.str();
  // 17 is the length of the expected start: CR LF, 13 letters, a comma and a blank.
  EXPECT_EQ(types.substr(0, 17), "\r\nArcCoordsType, ");
  const std::string end = "TextSettingsType, ViewPortType, Word\r\n\r\n";
  EXPECT_EQ(types.substr(types.size() - end.size()), end);

  SetUp();
  // Two information options in one command line write their screens in the order given, so the
  // output starts with the about screen and ends with exactly the listing kept from the first
  // parse.
  EXPECT_EQ(Parse({"-a", "-b:t"}), kReturned);
  const std::string both = out_.str();
  EXPECT_EQ(both.substr(both.size() - types.size()), types);
  EXPECT_EQ(both.substr(0, 33), "\r\nUse it only on your own risk!\r\n");

  for (const char* letter : {"f", "P", "r", "v"}) {
    SetUp();
    // A source name beside a listing option is accepted, and InfoOnly is set all the same.
    EXPECT_EQ(Parse({std::string("-b:") + letter, "x.pas"}), kReturned) << letter;
    EXPECT_TRUE(parse_->settings.InfoOnly);
    EXPECT_EQ(out_.str().substr(out_.str().size() - 4), "\r\n\r\n") << letter;
  }
}

TEST_F(OptionsTest, ScreensBeforeAFaultyArgumentStayOnTheOutput) {
  EXPECT_EQ(Parse({"-b:r", "-q"}), kExitFailure);
  const std::string text = out_.str();
  EXPECT_EQ(text.substr(0, 13), "\r\nAssembler, ");
  // The listing is written as soon as its option is read, so it stands before the error message.
  // The 7 covers "XOr" and two CR LF pairs.
  EXPECT_EQ(text.substr(text.size() - kBadOption.size() - 7), "XOr\r\n\r\n" + kBadOption);
}

TEST_F(OptionsTest, ConfigurationFilesFollowTheListLineRules) {
  // The explicit length 8 keeps the NUL between the two words, which separates them like a blank,
  // and takes in the literal's closing NUL, which then begins the next line. The 300 blanks push
  // -d:4 past the part of the line that is read. A bare LF ends a line as CR LF does, and the last
  // line needs no line end.
  Config(std::string("-k\0-w\r\n", 8) + std::string(300, ' ') + "-d:4\r\n" + "-s:70\n-p:u\n\r\n" +
         "src.pas");
  EXPECT_EQ(Parse({"CFG"}), kReturned);
  EXPECT_TRUE(parse_->settings.KeepCompact);
  EXPECT_FALSE(parse_->settings.ConvertWords);
  EXPECT_EQ(parse_->settings.IndentStep, 2);  // beyond the 255 characters of its line
  EXPECT_EQ(parse_->settings.LineLength, 70);
  EXPECT_EQ(parse_->settings.Cases.Procedure, kUpperCase);
  EXPECT_EQ(parse_->source, "src.pas");
  // Checked by itself, as Fields does not include it.
  EXPECT_TRUE(parse_->settings.WideWordChars);
  EXPECT_EQ(disk_.open_handles(), 0);
}

// The README's example as any editor saves it: a "#" comment on the first line hides nothing
// after it, whatever the line ends are.
TEST_F(OptionsTest, ACommentLineHidesNothingAfterItWhateverTheLineEnds) {
  // A lone CR has to end a line too. Otherwise the whole file would be one line, and the "#" at
  // its start would hide the options and the source name.
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SetUp();
    Config(std::string("# house style") + eol + "-r:u -d:4" + eol + "-s:78 -k   # wrap" + eol +
           "src.pas" + eol);
    EXPECT_EQ(Parse({"CFG"}), kReturned);
    // Prints the character code, 10 or 13, since the line end itself would not be readable in a
    // failure message.
    EXPECT_EQ(parse_->settings.Cases.Reserved, kUpperCase) << int{eol[0]};
    EXPECT_EQ(parse_->settings.IndentStep, 4);
    EXPECT_EQ(parse_->settings.LineLength, 78);
    EXPECT_TRUE(parse_->settings.KeepCompact);
    EXPECT_EQ(parse_->source, "src.pas");
  }
}

}  // namespace
}  // namespace korva
