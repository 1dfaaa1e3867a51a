/*
 * Checks how a list file turns into words: ReadListLine cuts the bytes into lines, and
 * ListWordReader::Next takes words off the front of a line until it returns an empty string. The
 * line tests feed bytes from memory through a ListFile, while the word tests call the reader
 * directly. The reader remembers whether its word characters were widened, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "words/list_file_reader.h"

namespace korva {
namespace {

using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so a reader widened in one test starts narrow in
// the next.
class ListFileReaderTest : public ::testing::Test {
 protected:
  // Every word the reader yields from `line` in `mode`, and checks the line ends empty.
  Lines Words(std::string line, int mode) {
    Lines words;
    for (std::string w = reader_.Next(line, mode); !w.empty(); w = reader_.Next(line, mode))
      words.push_back(w);
    // The final empty word must also use up trailing separators and remarks.
    EXPECT_EQ(line, "");
    return words;
  }

  // Every line ReadListLine yields from a file holding `bytes`.
  Lines ReadAll(const std::string& bytes) {
    ListFile file(disk_);
    file.AttachReader(MemoryReader(bytes));
    Lines lines;
    for (std::string line; ReadListLine(file, line);) lines.push_back(line);
    file.Close();
    EXPECT_EQ(disk_.IoResult(), 0);
    return lines;
  }

  RealDiskInterface disk_;
  ListWordReader reader_;
};

TEST_F(ListFileReaderTest, WordsAreTakenOneByOneFromTheFront) {
  std::string line = "  abc,def";
  EXPECT_EQ(reader_.Next(line, 1), "abc");
  EXPECT_EQ(line, ",def");
  EXPECT_EQ(reader_.Next(line, 1), "def");
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader_.Next(line, 1), "");
}

// The # ends "abc" but stays at the front of the line, so the next call meets it outside a word
// and drops the rest.
TEST_F(ListFileReaderTest, HashOutsideAWordStartsAComment) {
  std::string line = "abc#def";
  EXPECT_EQ(reader_.Next(line, 1), "abc");
  EXPECT_EQ(line, "#def");
  EXPECT_EQ(reader_.Next(line, 1), "");
  EXPECT_EQ(line, "");
  EXPECT_EQ(Words("Alpha, Beta   # Gamma Delta", 1), (Lines{"Alpha", "Beta"}));
  EXPECT_EQ(Words("# only a remark", 1), Lines{});
  EXPECT_EQ(Words(" \t,;", 1), Lines{});
}

// The calls build on each other: mode 1 first splits "Str2Int" at the digit, mode 2 widens the
// set, and the same text in mode 1 then stays whole.
TEST_F(ListFileReaderTest, ConfigurationModeWidensWordCharactersForGood) {
  EXPECT_EQ(Words("-s:78 -k", 1), (Lines{"s", "k"}));
  EXPECT_EQ(Words("Str2Int", 1), (Lines{"Str", "Int"}));
  EXPECT_FALSE(reader_.Widened());

  EXPECT_EQ(Words("-s:78 -k", 2), (Lines{"-s:78", "-k"}));
  EXPECT_EQ(Words("-o:C:\\DIR\\OWN.TXT x?.p*s 50% !", 2),
            (Lines{"-o:C:\\DIR\\OWN.TXT", "x?.p*s", "50%", "!"}));
  // Mode 1 keeps the widened set from now on.
  EXPECT_EQ(Words("Str2Int", 1), (Lines{"Str2Int"}));
  EXPECT_EQ(Words("a#b c", 1), (Lines{"a"}));
  EXPECT_EQ(Words("a,b;c=d+e", 2), (Lines{"a", "b", "c", "d", "e"}));
}

TEST_F(ListFileReaderTest, AFreshReaderHasLettersAndUnderscoreAndAWidenedOneAllWordCharacters) {
  std::string line = "x";
  reader_.Next(line, 2);
  EXPECT_TRUE(reader_.Widened());
  reader_ = ListWordReader{};
  EXPECT_EQ(Words("my_word2x", 1), (Lines{"my_word", "x"}));
  // Starts widened without a call in mode 2, the way Dictionary::ReadOwnWords passes on
  // wide_word_chars.
  reader_ = ListWordReader{true};
  EXPECT_EQ(Words("my_word2x", 1), (Lines{"my_word2x"}));
}

TEST_F(ListFileReaderTest, LinesEndAtCrLfCrOrLf) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // One Ctrl-Z literal is split because the "b" after it would be read as part of the hex escape.
  // The NUL case gives its length because a plain C string would end at the first NUL.
  const std::vector<Case> cases = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // last line without a line end
      {"\r\n\r\n", {"", ""}},
      {"\r\r", {"", ""}},
      {"a\r\n\nb\r\n", {"a", "", "b"}},  // only one LF belongs to the CR
      {"a\nb\nc\n", {"a", "b", "c"}},    // as files written on today's hosts end lines
      {"\na\r", {"", "a"}},
      {"a\n\rb\rc\r\nd\ne", {"a", "", "b", "c", "d", "e"}},  // mixed
      {"a\r\n\x1A"
       "b\r\n",
       {"a"}},  // Ctrl-Z ends the file
      {"ab\x1A\r\ncd", {"ab"}},
      {std::string("a\0b\r\0", 5), {std::string("a\0b", 3), std::string("\0", 1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.bytes;
}

// Without the skipping, the 400 surplus characters would come back as further lines before "next".
TEST_F(ListFileReaderTest, LongLinesAreCutTo255AndTheRestSkipped) {
  std::string long_line = std::string(255, 'a') + std::string(400, 'b');
  EXPECT_EQ(ReadAll(long_line + "\r\nnext\r\n"), (Lines{std::string(255, 'a'), "next"}));
  EXPECT_EQ(ReadAll(long_line), (Lines{std::string(255, 'a')}));
  EXPECT_EQ(ReadAll(long_line + "\nnext"), (Lines{std::string(255, 'a'), "next"}));
}

// The stale text must be cleared even though nothing was read, and the opening's code must still
// be there for IoResult.
TEST_F(ListFileReaderTest, AFailedOpeningYieldsNoLineAndLeavesItsCode) {
  ListFile file(disk_);
  file.OpenRead("/nonexistent-korva-dir/list.txt");
  std::string line = "stale";
  EXPECT_FALSE(ReadListLine(file, line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(disk_.IoResult(), kPathNotFound);
}

}  // namespace
}  // namespace korva
