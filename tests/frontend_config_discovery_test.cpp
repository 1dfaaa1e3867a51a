// Each text's style from the nearest korva.cfg, in every long mode, through the real program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/korva.h"
#include "platform/disk_interface.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Args = std::vector<std::string>;

const std::string kText = "begin\r\nif a then\r\nx:=1\r\nend.\r\n";

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome Korva(Args args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  RealDiskInterface disk;
  Outcome run;
  run.status = RunKorva(args, in, out, err, disk);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The text as a filter with exactly `options` and no configuration file formats it.
std::string FormattedWith(Args options) {
  options.insert(options.begin(), {"--stdin", "--no-config"});
  Outcome run = Korva(options, kText);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// A tree with a configuration at its top, another in src/local, and none in bare/.
class ConfigDiscoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"top", "top/src", "top/src/local", "bare"}) dir_.MakeDir(folder);
    dir_.WriteFile("top/korva.cfg", "-r:u\r\n");
    dir_.WriteFile("top/src/a.pas", kText);
    dir_.WriteFile("top/src/local/korva.cfg", "# local\r\n-r:l -d:4\r\n");
    dir_.WriteFile("top/src/local/b.pas", kText);
    dir_.WriteFile("bare/c.pas", kText);
    dir_.WriteFile("other.cfg", "-d:6\r\n");
    dir_.Enter();
  }
  test::TempDir dir_;
};

struct Case {
  std::string what;
  std::string file;  // below the temporary directory
  Args words;        // besides the mode and the name
  Args style;        // what the file must be formatted with
};

TEST_F(ConfigDiscoveryTest, EachModeFindsTheNearestConfiguration) {
  const std::string other = "-c:" + dir_.PathOf("other.cfg");
  const Case cases[] = {
      {"in its folder", "top/src/local/b.pas", {}, {"-r:l", "-d:4"}},
      {"above it", "top/src/a.pas", {}, {"-r:u"}},
      {"none", "bare/c.pas", {}, {}},
      {"options after it", "top/src/a.pas", {"-d:4", "-r:l"}, {"-r:l", "-d:4"}},
      {"-c wins", "top/src/a.pas", {other}, {"-d:6"}},
      {"--no-config", "top/src/local/b.pas", {"--no-config"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected = FormattedWith(c.style);
    std::string folder = c.file.substr(0, c.file.rfind('/'));
    std::string name = c.file.substr(c.file.rfind('/') + 1);
    auto with = [&](Args mode, const std::string& last) {
      mode.insert(mode.end(), c.words.begin(), c.words.end());
      if (!last.empty()) mode.push_back(last);
      return mode;
    };
    // --stdin, named by --stdin-name, and from the text's folder as the current directory.
    EXPECT_EQ(Korva(with({"--stdin", "--stdin-name=" + c.file}, ""), kText).out, expected);
    ASSERT_EQ(chdir(dir_.PathOf(folder).c_str()), 0);
    EXPECT_EQ(Korva(with({"--stdin"}, ""), kText).out, expected);
    // --check and --diff pass on the expected text and fail on any other.
    dir_.WriteFile(c.file, expected);
    EXPECT_EQ(Korva(with({"--check"}, name)).status, 0);
    EXPECT_EQ(Korva(with({"--diff"}, name)).status, 0);
    dir_.WriteFile(c.file, kText);
    EXPECT_EQ(Korva(with({"--check"}, name)).status, expected == kText ? 0 : 1);
    // --recursive in place, from the top of the tree.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(Korva(with({"--recursive"}, folder + "/" + name)).status, 0);
    EXPECT_EQ(dir_.ReadFile(c.file), expected);
    dir_.WriteFile(c.file, kText);
  }
}

TEST_F(ConfigDiscoveryTest, ClassicRunsReadNoConfiguration) {
  ASSERT_EQ(chdir(dir_.PathOf("top/src").c_str()), 0);
  EXPECT_EQ(Korva({"a"}).status, 0);
  EXPECT_EQ(dir_.ReadFile("top/src/a.pas"), FormattedWith({}));
}

TEST_F(ConfigDiscoveryTest, ShowConfigNamesEachConfigurationOnce) {
  Outcome run = Korva({"--check", "--show-config", "--recursive", "top/*"});
  EXPECT_EQ(run.status, 1);
  std::string top = "korva.cfg: " + dir_.PathOf("top/korva.cfg") + "\r\n";
  std::string local = "korva.cfg: " + dir_.PathOf("top/src/local/korva.cfg") + "\r\n";
  EXPECT_NE(run.out.find(top + "src/a.pas\r\n" + local + "src/local/b.pas\r\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(Korva({"--stdin", "--show-config"}, kText).status, 2);
  EXPECT_EQ(Korva({"--check", "--stdin-name=x.pas", "x"}).status, 2);
}

TEST_F(ConfigDiscoveryTest, ARefusedConfigurationIsNamedAndEndsTheRun) {
  dir_.WriteFile("top/src/local/korva.cfg", "-q\r\n");
  const std::string path = dir_.PathOf("top/src/local/korva.cfg");
  Outcome filter = Korva({"--stdin", "--stdin-name=top/src/local/b.pas"}, kText);
  EXPECT_EQ(filter.status, 2);
  EXPECT_EQ(filter.out, "");
  EXPECT_EQ(filter.err, path + "\r\n\r\nBad option!\r\nKORVA -h for help\r\n");
  Outcome check = Korva({"--check", "--recursive", "top/*"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find(path + "\r\n\r\nBad option!"), std::string::npos) << check.out;
  // Mended, it gives its style again.
  dir_.WriteFile("top/src/local/korva.cfg", "-r:u\r\n");
  EXPECT_EQ(Korva({"--stdin", "--stdin-name=top/src/local/b.pas"}, kText).status, 0);
}

// A korva.cfg that is a symbolic link is never followed, wherever it is found: in a tree, above
// its root, or above a file named alone; each run names it and ends as refused.
TEST_F(ConfigDiscoveryTest, AKorvaCfgThatIsASymbolicLinkIsRefusedWhereverItIsFound) {
  std::remove(dir_.PathOf("top/korva.cfg").c_str());
  dir_.MakeSymlink("../other.cfg", "top/korva.cfg");
  const std::string refused = dir_.PathOf("top/korva.cfg") + "\r\n\r\nFile access denied";
  for (const Args& args :
       {Args{"--check", "--recursive", "top/*"}, Args{"--check", "--recursive", "top/src/*"},
        Args{"--check", "top/src/a.pas"}, Args{"--diff", "top/src/a.pas"}}) {
    SCOPED_TRACE(args.back());
    Outcome run = Korva(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find(refused), std::string::npos) << run.out;
  }
  Outcome filter = Korva({"--stdin", "--stdin-name=top/src/a.pas"}, kText);
  EXPECT_EQ(filter.status, 2);
  EXPECT_EQ(filter.err, refused + "\r\n");
}

// Own-words files: one named in a korva.cfg is read beside it, one on the command line (which
// takes its place) from where the run began, whatever directory the run works in; one that
// is missing is named after the configuration that names it.
TEST_F(ConfigDiscoveryTest, OwnWordsFilesAreReadFromWhereTheyAreNamed) {
  const std::string text = "begin\r\nmyword:=yourword\r\nend.\r\n";
  dir_.WriteFile("top/src/local/b.pas", text);
  dir_.WriteFile("top/src/local/korva.cfg", "-o:MINE.TXT\r\n");
  dir_.WriteFile("top/src/local/MINE.TXT", "MyWord\r\n");
  dir_.WriteFile("YOURS.TXT", "YourWord\r\n");
  Outcome run = Korva({"--diff", "-o:YOURS.TXT", "top/src/local/b.pas"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("+  myword := YourWord"), std::string::npos) << run.out;
  run = Korva({"--diff", "top/src/local/b.pas"});
  EXPECT_NE(run.out.find("+  MyWord := yourword"), std::string::npos) << run.out;
  // Below the korva.cfg's directory, from --stdin-name's as well.
  dir_.MakeDir("top/src/local/words");
  dir_.WriteFile("top/src/local/words/MINE.TXT", "MyWord\r\n");
  dir_.WriteFile("top/src/local/korva.cfg", "-o:words/MINE.TXT\r\n");
  run = Korva({"--stdin", "--stdin-name=top/src/local/b.pas"}, text);
  EXPECT_NE(run.out.find("  MyWord := yourword"), std::string::npos) << run.err;
  dir_.WriteFile("top/src/local/korva.cfg", "-o:GONE.TXT\r\n");
  run = Korva({"--check", "--recursive", "top/*"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find(dir_.PathOf("top/src/local/korva.cfg") + ": " +
                         dir_.PathOf("top/src/local/GONE.TXT") + "\r\n\r\nFile not found"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace korva
