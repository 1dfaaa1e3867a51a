#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {
namespace {

using Words = std::vector<std::string>;

// The host has split the command line already: a word with blanks is one name, and no word
// is cut, whatever its length or its characters.
TEST(ArgumentWordsTest, KeepsEachWordWholeAndDropsEmptyOnes) {
  const std::string long_word(300, 'a');
  EXPECT_EQ(ArgumentWords({"my prog", "", "x\ty\rz\x01w", long_word, "\xE4\x7F!"}),
            (Words{"my prog", "x\ty\rz\x01w", long_word, "\xE4\x7F!"}));
  EXPECT_TRUE(ArgumentWords({}).empty());
}

TEST(HostPathTest, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(HostPath("SRC\\SUB\\PROG.PAS"), "SRC/SUB/PROG.PAS");
  EXPECT_EQ(HostPath("a/b\\c"), "a/b/c");
  EXPECT_EQ(HostPath(""), "");
}

TEST(MemoryFileTest, ReaderDeliversInputInChunksThenEnd) {
  auto reader = MemoryReader("hello");
  char buf[3];
  EXPECT_EQ(reader->Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(reader->Read(buf, 3), 2);
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(reader->Read(buf, 3), 0);
  EXPECT_EQ(reader->Close(), 0);
}

TEST(MemoryFileTest, WriterAppendsEverything) {
  std::string out = "x";
  auto writer = MemoryWriter(&out);
  EXPECT_EQ(writer->Write("ab", 2), 0);
  EXPECT_EQ(writer->Write(std::string("\0\x1A", 2).data(), 2), 0);
  EXPECT_EQ(writer->Close(), 0);
  EXPECT_EQ(out, std::string("xab\0\x1A", 5));
}

}  // namespace
}  // namespace korva
