// How columns count is decided on the whole text, before the first pass, in memory and
// streamed alike: UTF-8 with characters of several bytes counts characters, and one byte that
// is no UTF-8 anywhere (in the notes after END. or in the tail after Ctrl-Z too) makes every
// byte a column again, since an editor then reads the file in a one-byte code page.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "formatter/char_io.h"
#include "formatter/engine.h"
#include "support/builtin_words.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

// With -s:40 a line holds seven "äöü " counted as characters, four counted as bytes.
const std::string kProgram = "begin\r\nx := '" + [] {
  std::string umlauts;
  for (int i = 0; i < 12; ++i) umlauts += "\xC3\xA4\xC3\xB6\xC3\xBC ";
  return umlauts;
}() + "';\r\nend.";

struct CountCase {
  const char* what;
  std::string text;
  int on_first_line;
};

const CountCase kCases[] = {
    {"UTF-8", kProgram, 7},
    {"UTF-8 notes", kProgram + "\r\nNotiz f\xC3\xBCr sp\xC3\xA4ter\r\n", 7},
    {"Latin-1 notes", kProgram + "\r\nNotiz f\xFCr sp\xE4ter\r\n", 4},
    {"Latin-1 tail", kProgram + "\r\n\x1a\xFC", 4},
    {"a character cut at the end", kProgram + "\r\n\x1a\xC3", 4},
};

// How many "äöü" the line of the assignment holds.
int OnFirstLine(const std::string& formatted) {
  size_t begin = formatted.find(":= '");
  std::string line = formatted.substr(begin, formatted.find("\r\n", begin) - begin);
  int count = 0;
  for (size_t at = line.find("\xC3\xA4"); at != line.npos; at = line.find("\xC3\xA4", at + 1))
    ++count;
  return count;
}

TEST(CharColumnsTest, DecidedOnTheWholeTextInMemoryAndStreamed) {
  FormatOptions options = WithBuiltinWords({});
  options.LineLength = 40;
  TempDir dir;
  dir.Enter();
  FaultyDisk disk;
  for (const CountCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Outcome in_memory = FormatWith(options, c.text, LineEndForm::kDos);
    ASSERT_EQ(in_memory.verdict, Verdict::kFormatted);
    EXPECT_EQ(OnFirstLine(in_memory.text), c.on_first_line);
    dir.WriteFile("PROG.PAS", c.text);
    StreamedOutcome streamed = FormatStreamed(options, disk, "PROG.PAS", "", LineEndForm::kDos);
    ASSERT_EQ(streamed.outcome.verdict, Verdict::kFormatted);
    EXPECT_EQ(dir.ReadFile(streamed.file), in_memory.text);
    std::remove(dir.PathOf(streamed.file).c_str());
  }
}

// The passes count the bytes that continue a character eight at a time: every byte value,
// at every place of a group and in the part after the last whole group, counts as a byte-wise
// reading counts it.
TEST(CharColumnsTest, ContinuationBytesCountAsOneByOne) {
  std::mt19937 random(8);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    for (char& c : text) c = static_cast<char>(random());
    size_t expected = 0;
    for (char c : text) expected += (static_cast<uint8_t>(c) & 0xC0) == 0x80;
    ASSERT_EQ(ContinuationBytes(text), expected);
  }
}

}  // namespace
}  // namespace korva::test
