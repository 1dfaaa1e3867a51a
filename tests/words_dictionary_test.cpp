#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/case_routines.h"
#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "style/settings.h"
#include "style/style_loader.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"
#include "words/dictionary.h"
#include "words/list_file_reader.h"
#include "words/structure_words.h"

namespace {
// Set by a test to make the next allocation of the program fail once.
std::atomic<bool> fail_next_allocation{false};
}  // namespace

// The replacement pair is built on malloc and free, which the compiler would flag as a
// mismatch once it sees through them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (fail_next_allocation.exchange(false)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace korva {
namespace {

class DictionaryTest : public testing::Test {
 protected:
  // Starts again from the default settings and an empty dictionary.
  void SetUp() override {
    settings_ = SettingsRecord{};
    wide_word_chars_ = false;
    words_.Clear();
  }
  // Builds from settings_, with the own-words file `own` of the temporary directory if given.
  uint8_t Build(const std::string& own = "") {
    const SettingsRecord& s = settings_;
    DictionaryFailure failure = words_.Build(
        disk_, s.ConvertWords, own.empty() ? "" : dir_.PathOf(own), s.Cases, wide_word_chars_);
    return static_cast<uint8_t>(failure.dos_error);
  }
  uint8_t BuildWithOwnWords(const std::string& bytes) {
    dir_.WriteFile("own.txt", bytes);
    return Build("own.txt");
  }

  // What the formatter would write for the source word `word`.
  std::string Convert(const std::string& word) const {
    std::string text = word;
    words_.Lookup(UpperCase(word), text);
    return text;
  }

  SettingsRecord settings_;
  bool wide_word_chars_ = false;  // a configuration line was read before the own words
  Dictionary words_;
  test::TempDir dir_;
  test::FaultyDisk disk_;
};

TEST_F(DictionaryTest, BuiltinWordsTakeTheFormOfTheirListingByDefault) {
  ASSERT_EQ(Build(), 0);
  for (const char* w : {"writeln", "WRITELN", "wRiTeLn"}) EXPECT_EQ(Convert(w), "WriteLn");
  EXPECT_EQ(Convert("blockwrite"), "Blockwrite");
  EXPECT_EQ(Convert("begin"), "Begin");
  EXPECT_EQ(Convert("x"), "X");
  EXPECT_EQ(Convert("name"), "Name");
  EXPECT_EQ(Convert("checkeof"), "CheckEOF");
  EXPECT_EQ(Convert("MyCounter"), "MyCounter");
}

TEST_F(DictionaryTest, CaseSettingsApplyPerCategoryAndTheLaterTableWins) {
  struct Case {
    CaseMode WordCases::*field;
    CaseMode mode;
    CaseMode WordCases::*other_field;
    CaseMode other_mode;
    const char* word;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {&WordCases::Procedure, kUpperCase, &WordCases::Type, kMixedCase, "writeln", "WRITELN"},
      {&WordCases::Procedure, kLowerCase, &WordCases::Type, kMixedCase, "WriteLn", "writeln"},
      {&WordCases::Function, kUpperCase, &WordCases::Procedure, kLowerCase, "sound", "SOUND"},
      {&WordCases::Function, kLowerCase, &WordCases::Procedure, kUpperCase, "GetDefaultPalette",
       "getdefaultpalette"},
      {&WordCases::Reserved, kLowerCase, &WordCases::Function, kUpperCase, "ptr", "ptr"},
      {&WordCases::Reserved, kUpperCase, &WordCases::Function, kLowerCase, "seg", "SEG"},
      {&WordCases::Reserved, kUpperCase, &WordCases::Type, kLowerCase, "integer", "integer"},
      {&WordCases::Variable, kUpperCase, &WordCases::Type, kLowerCase, "Name", "NAME"},
  };
  for (const Case& c : cases) {
    SetUp();
    settings_.Cases.*c.field = c.mode;
    settings_.Cases.*c.other_field = c.other_mode;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(Convert(c.word), c.expected) << c.word;
  }
}

TEST_F(DictionaryTest, LookupLeavesUnknownEmptyAndOverlongKeysAlone) {
  ASSERT_EQ(Build(), 0);
  std::string text = "keep";
  words_.Lookup("", text);
  words_.Lookup("NOSUCHWORD", text);
  words_.Lookup(std::string(21, 'A'), text);
  words_.Lookup("WRITELNX", text);
  EXPECT_EQ(text, "keep");
}

TEST_F(DictionaryTest, WithoutConversionNoBuiltinWordIsLoaded) {
  settings_.ConvertWords = false;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Convert("writeln"), "writeln");
  ASSERT_EQ(BuildWithOwnWords("MyWord\r\n"), 0);
  EXPECT_EQ(Convert("myword"), "MyWord");
  EXPECT_EQ(Convert("begin"), "begin");
}

TEST_F(DictionaryTest, OwnWordsOverrideBuiltinFormsAndTheLastOccurrenceWins) {
  settings_.Cases.Procedure = kLowerCase;
  ASSERT_EQ(BuildWithOwnWords("WRITELN\r\n"), 0);
  EXPECT_EQ(Convert("writeln"), "WRITELN");

  SetUp();
  ASSERT_EQ(BuildWithOwnWords("WRITELN\r\nmyProc\r\nWriteLn myproc MYPROC\r\n"), 0);
  EXPECT_EQ(Convert("writeln"), "WriteLn");
  EXPECT_EQ(Convert("MyProc"), "MYPROC");
}

// A long own-words list grows the index many times over: every word must still be found
// with its own form, the builtins beside them, and a later listing still wins.
TEST_F(DictionaryTest, ALongOwnWordsListIsFoundWordForWord) {
  std::vector<std::string> words;
  for (int i = 0; i < 6000; ++i) {
    std::string word = "Ow";
    for (int n = i; n > 0 || word.size() == 2; n /= 26) word += static_cast<char>('a' + n % 26);
    word[word.size() - 1] = static_cast<char>(word.back() - 'a' + 'A');
    words.push_back(word);
  }
  std::string list;
  for (const std::string& w : words) list += w + "\r\n";
  ASSERT_EQ(BuildWithOwnWords(list + "OWA\r\n"), 0);
  for (size_t i = 1; i < words.size(); ++i) ASSERT_EQ(Convert(UpperCase(words[i])), words[i]);
  EXPECT_EQ(Convert("owa"), "OWA");
  EXPECT_EQ(Convert("writeln"), "WriteLn");
  EXPECT_EQ(Convert("owner"), "owner");
}

TEST_F(DictionaryTest, OwnWordLinesSplitAtSeparatorsAndSkipComments) {
  ASSERT_EQ(BuildWithOwnWords("Alpha, Beta   # Gamma\r\n# Delta\r\n\r\n  ,;  \r\n"), 0);
  EXPECT_EQ(Convert("ALPHA"), "Alpha");
  EXPECT_EQ(Convert("beta"), "Beta");
  EXPECT_EQ(Convert("gamma"), "gamma");
  EXPECT_EQ(Convert("delta"), "delta");
}

TEST_F(DictionaryTest, DigitsSplitOwnWordsUnlessAConfigurationLineWasRead) {
  ASSERT_EQ(BuildWithOwnWords("str2int\r\n"), 0);
  EXPECT_EQ(Convert("Str"), "str");
  EXPECT_EQ(Convert("Int"), "int");
  EXPECT_EQ(Convert("STR2INT"), "STR2INT");

  SetUp();
  wide_word_chars_ = true;
  ASSERT_EQ(BuildWithOwnWords("str2int\r\n"), 0);
  EXPECT_EQ(Convert("STR2INT"), "str2int");
  EXPECT_EQ(Convert("Str"), "Str");
}

TEST_F(DictionaryTest, OwnWordsAreCutToTwentyCharacters) {
  ASSERT_EQ(BuildWithOwnWords("Abcdefghijklmnopqrstuvwxy\r\n"), 0);
  EXPECT_EQ(Convert("ABCDEFGHIJKLMNOPQRST"), "Abcdefghijklmnopqrst");
  EXPECT_EQ(Convert("ABCDEFGHIJKLMNOPQRSTUVWXY"), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST_F(DictionaryTest, AnUnopenableOwnWordsFileReturnsItsCodeAndKeepsTheBuiltins) {
  EXPECT_EQ(Build("missing.txt"), kFileNotFound);
  EXPECT_EQ(Convert("writeln"), "WriteLn");
  EXPECT_EQ(Build("no-such-dir/own.txt"), kPathNotFound);
  settings_.ConvertWords = false;
  EXPECT_EQ(Build("missing.txt"), kFileNotFound);
  EXPECT_EQ(disk_.open_handles(), 0);
}

TEST_F(DictionaryTest, AnEmptyOwnWordsFileAddsNothing) {
  settings_.ConvertWords = false;
  ASSERT_EQ(BuildWithOwnWords(""), 0);
  ASSERT_EQ(BuildWithOwnWords("\x1A"
                              "Hidden\r\n"),
            0);
  EXPECT_EQ(Convert("hidden"), "hidden");
}

TEST_F(DictionaryTest, OddOwnWordsFilesAreReadByTheLineRules) {
  settings_.ConvertWords = false;
  const std::string bytes = std::string("Alpha\0Beta\r\n", 12) + std::string(300, 'x') +
                            " Gamma\r\n" + "Delta\nEpsilon\n\r\n" + "Zeta";
  ASSERT_EQ(BuildWithOwnWords(bytes), 0);
  for (const char* w : {"Alpha", "Beta", "Delta", "Epsilon", "Zeta"})
    EXPECT_EQ(Convert(UpperCase(w)), w);
  EXPECT_EQ(Convert(std::string(20, 'X')), std::string(20, 'x'));
  EXPECT_EQ(Convert("GAMMA"), "GAMMA");  // beyond the 255 characters of its line
  EXPECT_EQ(disk_.open_handles(), 0);
}

// Failures while the words are read come back as the message and status of the run.
TEST_F(DictionaryTest, AReadFailureInTheOwnWordsFileIsReported) {
  disk_.FailReadsAfter(4, kDiskReadError, "*own.txt");
  dir_.WriteFile("own.txt", "Alpha Beta\r\n");
  SettingsRecord settings;
  settings.OwnWordsFile = dir_.PathOf("own.txt");
  StyleOrError loaded = StyleFromSettings(settings, disk_);
  EXPECT_FALSE(loaded.style);
  EXPECT_EQ(loaded.exit_status, kExitFailure);
  EXPECT_EQ(loaded.message, "\r\nDisk read error\r\n");
  EXPECT_EQ(disk_.open_handles(), 0);
}

// The structure words keep their marks in every dictionary, with or without a form: the
// format pass learns a word's form and its keyword from one look-up.
TEST_F(DictionaryTest, StructureWordsAreMarkedWithOrWithoutAForm) {
  auto facts = [](const Dictionary& words, std::string_view word) {
    WordFacts f = words.Look(WordKey(word));
    return std::string(f.form == nullptr ? "-" : f.form->View()) + " " + std::to_string(f.mark);
  };
  EXPECT_EQ(facts(NoWords(), "begin"), "- 1");
  EXPECT_EQ(facts(NoWords(), "Strict"), "- 41");
  EXPECT_EQ(facts(NoWords(), "WriteLn"), "- 0");
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(facts(words_, "BEGIN"), "Begin 1");
  EXPECT_EQ(facts(words_, "try"), "- 18");
  EXPECT_EQ(facts(words_, "writeln"), "WriteLn 0");
  EXPECT_EQ(facts(words_, "MyCounter"), "- 0");
  // An own word that is a structure word but no builtin one takes its form and keeps its mark.
  settings_.ConvertWords = false;
  ASSERT_EQ(BuildWithOwnWords("Try\r\nfinally\r\n"), 0);
  EXPECT_EQ(facts(words_, "TRY"), "Try 18");
  EXPECT_EQ(facts(words_, "FINALLY"), "finally 36");
  EXPECT_EQ(facts(words_, "begin"), "- 1");
  EXPECT_EQ(Convert("try"), "Try");
  words_.Clear();
  EXPECT_EQ(facts(words_, "try"), "- 18");
  EXPECT_EQ(Convert("try"), "try");
  for (size_t i = 0; i < kStructureWords.size(); ++i)
    EXPECT_EQ(words_.Look(WordKey(kStructureWords[i])).mark, i + 1) << kStructureWords[i];
}

TEST_F(DictionaryTest, NoMemoryForANodeEndsWithNotEnoughMemory) {
  Dictionary words;
  fail_next_allocation = true;
  DictionaryFailure failure = words.Build(disk_, true, "", WordCases{});
  fail_next_allocation = false;
  EXPECT_EQ(failure.dos_error, 8);
  fail_next_allocation = true;
  StyleOrError loaded = StyleFromSettings(SettingsRecord{}, disk_);
  fail_next_allocation = false;
  EXPECT_EQ(loaded.exit_status, kExitFailure);
  EXPECT_EQ(loaded.message, "\r\nNot enough memory\r\n");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The key read in whole groups from a piece text (with stale bytes after the word) must
// equal the key made from the word alone, or lookups of source words would miss.
TEST(WordKeyTest, BothWaysOfMakingAKeyAgree) {
  const std::string letters = "aBcDeFgHiJkLmNoPqRsT_uvwxyz";
  PieceText text;
  for (size_t n = 1; n <= kMaxDictWordLength; ++n) {
    text.assign("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");  // stale bytes past the word
    text.clear();
    text.append(letters.substr(0, n));
    WordKey from_piece(text);
    WordKey from_view(letters.substr(0, n));
    EXPECT_TRUE(from_piece == from_view) << n;
    EXPECT_EQ(from_piece.View(), UpperCase(letters.substr(0, n)));
  }
}

}  // namespace
}  // namespace korva
