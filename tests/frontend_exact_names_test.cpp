// The program formats exactly the files the user named, run as a process with the names as
// a shell would pass them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/program_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;
using test::kSource;

// The directory has 120 + 1 + 129 = 250 characters. An argument cut at 255 would keep just "/prog"
// of "/progname" and so hit the decoy prog.pas.
const std::string kLongDir = std::string(120, 'a') + "/" + std::string(129, 'b');

// The untouched files are decoys: a wrong reading of the argument, such as a cut name or a
// wildcard counted in bytes, would format one of them.
struct NameCase {
  const char* what;
  Names files;                                  // each holds kSource
  std::function<void(test::TempDir&)> special;  // directories and entries that are no files
  Names args;
  Names formatted;  // changed, with their backup beside them
  Names untouched;
};

// A failed ASSERT_EQ returns from this helper alone; the caller goes on.
void MakeFifo(test::TempDir& dir, const std::string& name) {
  ASSERT_EQ(::mkfifo(dir.PathOf(name).c_str(), 0644), 0);
}

// Uses kLongDir, which has to be defined above it, since objects in one source file are
// constructed in order. The split literals keep the b out of the hex escape before it, which would
// otherwise take it as a further digit.
const NameCase kNameCases[] = {
    {"never cut",
     {kLongDir + "/progname.pas", kLongDir + "/prog.pas"},
     [](test::TempDir& dir) {
       // The parent comes first, cut from kLongDir at its one slash.
       dir.MakeDir(kLongDir.substr(0, kLongDir.find('/')));
       dir.MakeDir(kLongDir);
     },
     {kLongDir + "/progname"},
     {kLongDir + "/progname.pas"},
     {kLongDir + "/prog.pas"}},
    {"extension after the last full stop",
     {"main.pas", "main.pas.orig"},
     {},
     {"main.pas.orig"},
     {"main.pas.orig"},
     {"main.pas"}},
    {"several full stops",
     {"util.v2.pas", "util.pas"},
     {},
     {"util.v2.pas"},
     {"util.v2.pas"},
     {"util.pas"}},
    {"a blank in the name",
     {"my prog.pas", "my.pas", "prog.pas"},
     {},
     {"my prog"},
     {"my prog.pas"},
     {"my.pas", "prog.pas"}},
    {"non-ASCII first letter",
     {"\xC3\xA4pfel.pas", "apfel.pas"},
     {},
     {"\xC3\xA4pfel"},
     {"\xC3\xA4pfel.pas"},
     {"apfel.pas"}},
    {"? is one UTF-8 character",
     {"\xC3\xA4pfel.pas", "xypfel.pas"},
     {},
     {"?pfel"},
     {"\xC3\xA4pfel.pas"},
     {"xypfel.pas"}},
    {"? before a three-byte character",
     {"a\xE2\x82\xAC.pas",
      "a\xE2\x82\xAC"
      "b.pas"},
     {},
     {"a?.pas"},
     {"a\xE2\x82\xAC.pas"},
     {"a\xE2\x82\xAC"
      "b.pas"}},
    {"wildcard extension reads .PAS",
     {"prog.pas", "prog.txt"},
     {},
     {"prog.*?"},
     {"prog.pas"},
     {"prog.txt"}},
    {"single ? extension reads .PAS",
     {"prog.pas", "prog.p"},
     {},
     {"prog.?"},
     {"prog.pas"},
     {"prog.p"}},
    {"directory, FIFO, device and dangling link are skipped",
     {"a.pas", "z.pas"},
     [](test::TempDir& dir) {
       // These entries all carry a .pas name that the pattern matches, so they have to be skipped
       // for what they are. In descending order zz.pas is met before z.pas.
       dir.MakeDir("zz.pas");
       MakeFifo(dir, "fifo.pas");
       dir.MakeSymlink("/dev/null", "device.pas");
       dir.MakeSymlink("nowhere.txt", "dangling.pas");
     },
     {"*"},
     {"z.pas", "a.pas"},
     {}},
};

TEST(ExactNamesTest, TheProgramFormatsExactlyTheNamedFiles) {
  const std::string formatted = test::FormattedText(kSource);
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // Comes before the files, because the long directory must exist when they are written. An
    // empty function is false here and is not called.
    if (c.special) c.special(dir);
    for (const std::string& name : c.files) dir.WriteFile(name, kSource);
    test::ProgramResult run = test::RunProgram(dir.path(), c.args);
    EXPECT_EQ(run.status, kExitSuccess) << run.out;
    for (const std::string& name : c.formatted) {
      EXPECT_EQ(dir.ReadFile(name), formatted) << name;
      // For a name without a slash rfind gives npos, and npos + 1 is 0, so the whole name is
      // taken.
      EXPECT_NE(run.out.find(name.substr(name.rfind('/') + 1) + "\r\n"), std::string::npos)
          << run.out;
    }
    for (const std::string& name : c.untouched) EXPECT_EQ(dir.ReadFile(name), kSource) << name;
  }
}

// A link to a file is a file: it is in the list.
TEST(ExactNamesTest, LinkToAFileIsFormatted) {
  test::TempDir dir;
  dir.WriteFile("target.txt", kSource);
  // The pattern reads as *.PAS, so target.txt is reached through the link and not by its own name.
  dir.MakeSymlink("target.txt", "link.pas");
  test::ProgramResult run = test::RunProgram(dir.path(), {"*"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("\r\nlink.pas\r\n"), std::string::npos) << run.out;
}

TEST(ExactNamesTest, ANameMayNotBeginWithAFullStopOrASeparator) {
  test::TempDir dir;
  for (const char* arg : {".hidden", "/abs", "\\abs"}) {
    SCOPED_TRACE(arg);
    test::ProgramResult run = test::RunProgram(dir.path(), {arg});
    EXPECT_EQ(run.status, kExitFailure);
    // The message matters as well as the status: a name that is merely not found also ends in
    // failure.
    EXPECT_NE(run.out.find("Bad option!"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace korva
