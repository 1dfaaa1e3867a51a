// The checks beside the first run answer exactly as the steps one after the other do, and
// the engine with them gives every outcome it gives with the steps in turn.
#include "formatter/checks_beside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "formatter/fixed_point.h"
#include "formatter/pass_run.h"
#include "formatter/token_guard.h"
#include "formatter/wrap_pass.h"
#include "support/builtin_words.h"
#include "support/golden.h"
#include "support/sample_texts.h"

namespace korva {
namespace {

// Every full stop after an END becomes a semicolon: many programs joined into one, with no
// closing END before the last, so that no notes follow it.
std::string WithoutClosingEnds(std::string text) {
  for (size_t at = 0; at + 4 <= text.size(); ++at)
    if (text[at + 3] == '.' && (text[at] | 0x20) == 'e' && (text[at + 1] | 0x20) == 'n' &&
        (text[at + 2] | 0x20) == 'd')
      text[at + 3] = ';';
  return text;
}

// Texts that settle in one run, that a second run still moves, that the guard refuses
// (a literal left open), and large ones, for the checks to run beside the first run.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  std::string all;
  for (const test::GoldenCase& c : test::LoadGoldenCases(KORVA_TESTDATA_DIR)) {
    if (c.input.find('\x1a') != std::string::npos) continue;  // the tail is not the runs' text
    texts.push_back(c.input);
    all += WithoutClosingEnds(c.input) + "\r\n";
  }
  // Its first result is cut again by a second run, with lines of 42.
  const std::string moving =
      "begin\nfor i := 1 to 99 do a[i] := a[i - 1] * 1.0000001 + b[i + 1] * 9.9999999;\nend.\n";
  texts.push_back(moving);
  all += WithoutClosingEnds(moving);
  const std::string open = "begin\r\n  f(': can't', x);\r\n  s := 'writeln'\r\nend.\r\n";
  texts.push_back(open);
  while (all.size() < 3 * kChecksBesideFrom) all += all;
  texts.push_back(all);
  texts.push_back(all + open);
  texts.push_back(test::WorkloadSource(3 * kChecksBesideFrom, 'w'));
  return texts;
}

std::vector<FormatOptions> OptionSets() {
  const FormatOptions plain = test::WithBuiltinWords({});
  FormatOptions wrapped = plain;
  wrapped.LineLength = 40;
  FormatOptions narrow = wrapped;
  narrow.LineLength = 42;
  return {plain, wrapped, narrow};
}

// Every answer about a run's output, unless the first run gave the text back.
TEST(ChecksBesideTest, AnswersAsTheStepsInTurn) {
  size_t refused = 0, moved = 0;
  for (const std::string& text : Texts())
    for (const FormatOptions& options : OptionSets())
      for (size_t count : {size_t{2}, size_t{3}}) {
        ChecksBeside checks = RunsWithChecksBeside(text, options, count, true);
        ASSERT_TRUE(checks.ran);
        ASSERT_EQ(checks.runs.size(), count);
        std::string before = text;
        // A first run that gives the text back leaves the others no work.
        if (checks.runs[0].text == text) continue;
        for (size_t r = 0; r < count; ++r) {
          const RunBeside& run = checks.runs[r];
          std::string after = FormatProgramOnce(before, options);
          if (r > 0) {
            EXPECT_EQ(run.gives_back, after == before) << r;
          }
          if (r + 1 < count) {
            ASSERT_EQ(run.text, after) << r;
            EXPECT_EQ(run.same_program, CompareTokens(text, after).same) << r;
            refused += !run.same_program;
          } else if (!run.gives_back) {
            EXPECT_EQ(run.text, after);
            ++moved;
          }
          before = after;
        }
      }
  // Both answers were seen both ways.
  EXPECT_GT(refused, 0u);
  EXPECT_GT(moved, 0u);
}

// Beside each other the wrap pass reads the first pass's output through a pipe; where it
// reads a piece or the text ahead of a literal again, the first pass runs again for it. With
// the bound lowered so that nearly every piece is read again, each run's output is the one of
// the passes in turn.
TEST(ChecksBesideTest, APipeReadAgainGivesTheFirstPassOutputOnceMore) {
  std::vector<std::string> texts;
  for (const test::GoldenCase& c : test::LoadGoldenCases(KORVA_TESTDATA_DIR))
    if (c.input.find('\x1a') == std::string::npos) texts.push_back(c.input);
  texts.push_back("begin\r\n  s := '" + std::string(3000, 'x') +
                  " y z'[1] + 'a b'#13'c d';\r\n  {" + std::string(5000, 'c') + "}\r\nend.\r\n");
  for (const char* after : {"[1]", " + z"})
    texts.push_back("begin\r\n  s := '" + std::string(200000, 'x') + " y y'" + after +
                    ";\r\nend.\r\n");
  FormatOptions options = test::WithBuiltinWords({});
  options.LineLength = 40;
  for (const std::string& text : texts) {
    std::string first = FormatProgramOnce(text, options);
    std::string second = FormatProgramOnce(first, options);
    SetHeldPieceBoundForTesting(7);
    ChecksBeside checks = RunsWithChecksBeside(text, options, 2, false);
    SetHeldPieceBoundForTesting(0);
    ASSERT_TRUE(checks.ran);
    if (first == text) continue;  // the first run gave the text back: the second had no work
    EXPECT_EQ(checks.runs[0].text, first);
    EXPECT_EQ(checks.runs[1].gives_back, second == first);
    if (second != first) {
      EXPECT_EQ(checks.runs[1].text, second);
    }
  }
}

// Texts that settle at once, that need more runs than a lowered bound allows, that the guard
// refuses, with notes after the closing END, a region left alone and a tail, in both
// line-end forms.
TEST(ChecksBesideTest, TheEngineGivesTheOutcomesOfTheStepsInTurn) {
  std::vector<std::string> texts = Texts();
  texts.push_back("program p; begin x:=1 end.\x1a tail");
  texts.push_back("program p; begin x:=1 end.\r\nnotes: x:=2\r\n");
  texts.push_back(
      "begin\r\n{ korva: off }\r\n  x:=1;   y:=2;\r\n{ korva: on }\r\nz:=3\r\nend.\r\n");
  std::vector<Verdict> seen;
  for (const std::string& text : texts)
    for (const FormatOptions& options : OptionSets())
      for (LineEndForm form : {LineEndForm::kDos, LineEndForm::kUnix})
        for (int runs : {0, 1, 2, 3}) {
          SetRunBoundForTesting(runs);
          SetChecksBesideFromForTesting(SIZE_MAX);
          Outcome in_turn = FormatWith(options, text, form);
          SetChecksBesideFromForTesting(0);
          Outcome beside = FormatWith(options, text, form);
          EXPECT_EQ(beside.verdict, in_turn.verdict);
          EXPECT_EQ(beside.text, in_turn.text);
          EXPECT_EQ(beside.line, in_turn.line);
          EXPECT_EQ(beside.code, in_turn.code);
          EXPECT_EQ(beside.open_literal_line, in_turn.open_literal_line);
          seen.push_back(in_turn.verdict);
        }
  ResetChecksBesideForTesting();
  SetRunBoundForTesting(0);
  for (Verdict v : {Verdict::kSame, Verdict::kFormatted, Verdict::kRefused, Verdict::kUnsettled})
    EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end());
}

}  // namespace
}  // namespace korva
