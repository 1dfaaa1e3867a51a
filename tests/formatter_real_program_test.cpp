// A real program of some hundred lines: its formatted forms, and the proof that formatting
// keeps every token of it under many option sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/pascal_tokens.h"

namespace korva::test {
namespace {

const std::string kDir = KORVA_TESTDATA_DIR;

// Reads the file anew on each call, so one test can't hand a changed source to another. The bytes
// go to the formatter exactly as they are stored.
std::string Program() {
  return ReadBytes(kDir + "/real_program.pas");
}

// Compares bytes, not tokens, so a change in blanks or line breaks fails too. On a mismatch the
// result is kept beside the golden file for a diff. On a match, a result left by an earlier
// failing run is deleted.
void ExpectGolden(const std::string& golden_name, const std::vector<std::string>& options) {
  std::string actual = FormatWithKorva(Program(), options);
  std::string diff = FirstDifference(ReadBytes(kDir + "/" + golden_name + ".golden"), actual);
  std::string actual_path = kDir + "/" + golden_name + ".actual";
  if (diff.empty()) {
    std::remove(actual_path.c_str());
  } else {
    WriteBytes(actual_path, actual);
  }
  EXPECT_EQ(diff, "") << golden_name << ": see " << actual_path;
}

TEST(RealProgramTest, DefaultSettings) {
  ExpectGolden("real_program.default", {});
}

TEST(RealProgramTest, UpperReservedWordsStepFourCompact) {
  ExpectGolden("real_program.upper_reserved_step4_compact", {"-r:u", "-d:4", "-k"});
}

TEST(RealProgramTest, EveryOptionSetKeepsEveryToken) {
  const std::vector<std::vector<std::string>> option_sets = {
      {},
      {"-w"},
      {"-k"},
      {"-d:0"},
      {"-d:10"},
      {"-y:1"},
      {"-y:40"},
      {"-r:u", "-d:4", "-k"},
      {"-f:l", "-p:u", "-t:u", "-v:l", "-r:l"},
      {"-s:60"},
      {"-s:40"},
      {"-s:40", "-k", "-d:6"},
      {"-s:100", "-y:30"},
  };
  std::string source = Program();
  for (const auto& options : option_sets) {
    std::string shown;
    // Stays at its defaults unless a "-s" option follows, so without wrapping each literal and
    // comment must match uncut. With "-s:40" a comment may also gain a line break where it had no
    // blank, which is why blanks in comments are dropped.
    TokenOptions fold;
    for (const std::string& o : options) {
      shown += o + " ";
      // Line wrapping cuts long literals into concatenations.
      if (o.starts_with("-s")) fold = {.fold_concatenation = true, .drop_comment_blanks = true};
    }
    std::string once = FormatWithKorva(source, options);
    EXPECT_EQ(FirstTokenDifference(source, once, fold), "") << "options: " << shown;
    // The second result is compared with the source, not with the first result.
    EXPECT_EQ(FirstTokenDifference(source, FormatWithKorva(once, options), fold), "")
        << "options, formatted twice: " << shown;
  }
}

}  // namespace
}  // namespace korva::test
