/*
 * Checks that formatting through library calls gives what the command-line filter gives. The
 * filter runs in memory over string streams, and its output, error text and exit status are the
 * yardstick for styles loaded from words or from a configuration file, for formatted text and for
 * refusals. One list of style words feeds both the comparison with the filter and the test with
 * threads, which relies on its order. The refusal tests set a global damage hook and must clear it
 * before the next formatting call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error_codes.h"
#include "formatter/char_io.h"
#include "formatter/format_source.h"
#include "frontend/korva.h"
#include "platform/disk_interface.h"
#include "style/style_loader.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Words = std::vector<std::string>;

// Opened in binary, so that the line ends of the example reach the formatter unchanged on every
// host.
std::string ReadExample() {
  std::ifstream in(KORVA_EXAMPLES_DIR "/demo.pas", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FilterRun {
  int status = -1;
  std::string out, err;
};

// `korva --stdin WORDS` over `text`: what the API must agree with.
FilterRun Filter(Words words, const std::string& text) {
  // The words are a copy, so putting the switch in front leaves the caller's list as it was.
  words.insert(words.begin(), "--stdin");
  std::istringstream in(text);
  std::ostringstream out, err;
  RealDiskInterface disk;
  FilterRun run;
  run.status = RunKorva(words, in, out, err, disk);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A refused style fails the test with its message but still gives a default one, so the caller
// goes on instead of reading an empty optional.
Style StyleOf(const Words& words) {
  RealDiskInterface disk;
  StyleOrError loaded = StyleFromWords(words, disk);
  EXPECT_TRUE(loaded.style) << loaded.message;
  return loaded.style.value_or(Style{});
}

// The thread test finds styles and expected texts by their index here; the empty entry stands for
// a run without options.
const std::vector<Words> kStyles = {
    {},
    {"-r:u", "-f:l", "-p:u", "-t:l", "-v:u"},
    {"-w", "-k", "-d:4"},
    {"-s:60", "-y:5"},
    {"-d:0", "-r:l"},
};

TEST(FormatSourceTest, FormatsAsTheFilterDoesInBothLineEndForms) {
  const std::string text = ReadExample() + "\nbegin if a then b:=1.5E-3 else c:='x' end.\n";
  for (const Words& words : kStyles) {
    Style style = StyleOf(words);
    FormatOutcome dos = FormatSource(style, text, LineEndForm::kDos);
    FormatOutcome unix_form = FormatSource(style, text, LineEndForm::kUnix);
    Words unix_words = words;
    unix_words.push_back("--unix");
    EXPECT_TRUE(dos.ok && unix_form.ok);
    EXPECT_EQ(dos.text, Filter(words, text).out) << words.size();
    EXPECT_EQ(unix_form.text, Filter(unix_words, text).out) << words.size();
  }
}

// Refusals and screens carry the filter's console text and exit status.
TEST(StyleFromWordsTest, RefusesAndShowsAsTheFilterDoes) {
  // None of these gives a style, whether the words are wrong or ask for a screen, so message and
  // status are all there is to compare.
  const std::vector<Words> cases = {
      {"X.PAS"},
      {"-q"},
      {"-y:100", "-s:50"},
      {"-h"},
      {"-a"},
      {"-b:f", "-k"},
      {"-b:q"},
      {"-o:/no/such/file"},
      {"-c:/no/such/file"},
      {"-d:11"},
  };
  for (const Words& words : cases) {
    RealDiskInterface disk;
    StyleOrError loaded = StyleFromWords(words, disk);
    FilterRun run = Filter(words, "x");
    EXPECT_FALSE(loaded.style) << words[0];
    EXPECT_EQ(loaded.message, run.err) << words[0];
    EXPECT_EQ(loaded.exit_status, run.status) << words[0];
  }
}

TEST(StyleFromConfigFileTest, ReadsTheFileAsMinusCDoes) {
  test::TempDir dir;
  dir.WriteFile("own.txt", "MyWord\r\n");
  // Two lines, a remark after the first option and a word file named by its full path, so the
  // result does not hang on the current directory.
  dir.WriteFile("korva.cfg", "-r:u # upper\r\n-d:4 -o:" + dir.PathOf("own.txt") + "\r\n");
  dir.WriteFile("bad.cfg", "-k\r\n-a\r\n");
  dir.WriteFile("source.cfg", "-k prog.pas\r\n");
  const std::string text = "program p; begin if myword then x end.";
  RealDiskInterface disk;
  StyleOrError good = StyleFromConfigFile(dir.PathOf("korva.cfg"), disk);
  ASSERT_TRUE(good.style) << good.message;
  EXPECT_EQ(FormatSource(*good.style, text, LineEndForm::kDos).text,
            Filter({"-c:" + dir.PathOf("korva.cfg")}, text).out);
  // The last name is never written: a file that cannot be opened must give the filter's message
  // and status too.
  for (const char* name : {"bad.cfg", "source.cfg", "missing.cfg"}) {
    StyleOrError bad = StyleFromConfigFile(dir.PathOf(name), disk);
    FilterRun run = Filter({"-c:" + dir.PathOf(name)}, text);
    EXPECT_FALSE(bad.style);
    EXPECT_EQ(bad.message, run.err) << name;
    EXPECT_EQ(bad.exit_status, run.status) << name;
  }
}

// Styles are values: formatting with several of them on several threads at once gives
// what formatting with each alone gives.
TEST(FormatSourceTest, ManyStylesOnManyThreadsAgreeWithOneAtATime) {
  const std::string text = ReadExample();
  std::vector<Style> styles;
  std::vector<std::string> expected;
  for (const Words& words : kStyles) {
    styles.push_back(StyleOf(words));
    // Entry i of both vectors belongs to entry i of the style list.
    expected.push_back(FormatSource(styles.back(), text, LineEndForm::kDos).text);
  }
  constexpr size_t kThreads = 8;
  constexpr size_t kRounds = 20;
  // Sized before any thread starts: each thread appends only to its own inner vector, so no lock
  // is needed.
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Styles loaded on the thread itself format beside the shared ones.
      Style own = StyleOf(kStyles[t % kStyles.size()]);
      for (size_t r = 0; r < kRounds; ++r) {
        // Even rounds take the thread's own style, odd ones walk through the shared styles, so
        // threads read the same object at once.
        const Style& style = r % 2 == 0 ? own : styles[(t + r) % styles.size()];
        got[t].push_back(FormatSource(style, text, LineEndForm::kDos).text);
      }
    });
  // The threads hold references to locals of this test; joining also makes their results ready to
  // read.
  for (std::thread& thread : threads) thread.join();
  // The index repeats the choice made in the thread: with five styles, thread 6 expects entry 1 in
  // round 2 (6 % 5) and entry 4 in round 3 (9 % 5).
  for (size_t t = 0; t < kThreads; ++t)
    for (size_t r = 0; r < kRounds; ++r)
      EXPECT_EQ(got[t][r], expected[(r % 2 == 0 ? t : t + r) % styles.size()]) << t << " " << r;
}

// The token guard's verdict comes back with the line where the tokens part; a text that
// does not settle, or holds a NUL byte, is refused as well (as the driver reports them).
TEST(FormatSourceTest, RefusalsComeBackAsValues) {
  const std::string damaged = "program a;\r\nbegin\r\n  x := 1; y := 2\r\nend.\r\n";
  TestPassDamage = PassDamage{1, '2', 1};  // the first pass loses the "2" of line 3
  FormatOutcome refused = FormatSource(StyleOf({}), damaged, LineEndForm::kUnix);
  // The hook outlives the call; cleared, it lets the same text pass below, which shows that the
  // damage alone caused the refusal.
  TestPassDamage = PassDamage{};
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "");
  EXPECT_EQ(refused.line, 3u);
  EXPECT_EQ(refused.code, kTokensChanged);
  EXPECT_EQ(refused.message, "Tokens would change; nothing written");
  EXPECT_TRUE(FormatSource(StyleOf({}), damaged, LineEndForm::kUnix).ok);
  // With its cause where a literal runs on past its line.
  refused = FormatSource(StyleOf({}), "begin\n  f(': can't', x);\n  s := 'writeln'\nend.\n",
                         LineEndForm::kUnix);
  EXPECT_EQ(refused.line, 3u);
  EXPECT_EQ(refused.message,
            "Tokens would change; nothing written (a string literal opened on line 2 does not "
            "close on its line)");

  // Every run loses one more "2": the runs never agree.
  TestPassDamage = PassDamage{1, '2', 100};
  FormatOutcome unsettled = FormatSource(StyleOf({}), "x := 2222222222222222;", LineEndForm::kDos);
  TestPassDamage = PassDamage{};
  EXPECT_FALSE(unsettled.ok);
  EXPECT_EQ(unsettled.text, "");
  EXPECT_EQ(unsettled.code, kTextUnsettled);
  EXPECT_EQ(unsettled.message, "Formatting does not settle, text left as it was");

  // A NUL byte: no program (the server shows this message).
  FormatOutcome binary = FormatSource(StyleOf({}), std::string("x:=1;\0", 6), LineEndForm::kDos);
  // The explicit length of 6 keeps the NUL in the string; built from the bare literal it would end
  // before it.
  EXPECT_FALSE(binary.ok);
  EXPECT_EQ(binary.code, kNotProgramText);
  EXPECT_EQ(binary.message, "Text holds a NUL byte, no program; left as it was");
}

TEST(FormatSourceTest, AStyleWithoutWordsConvertsNone) {
  // A default style holds no words, so even BEGIN keeps its case; one loaded from an empty word
  // list brings the words along and gives Begin and WriteLn.
  Style style;
  EXPECT_EQ(FormatSource(style, "BEGIN writeln END.", LineEndForm::kUnix).text,
            "BEGIN writeln END.");
  EXPECT_EQ(FormatSource(StyleOf({}), "BEGIN writeln END.", LineEndForm::kUnix).text,
            "Begin WriteLn End.");
}

}  // namespace
}  // namespace korva
