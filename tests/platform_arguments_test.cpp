#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {
namespace {

using Words = std::vector<std::string>;

TEST(SplitArgumentsTest, SplitsAtBlanksAndControlCharacters) {
  EXPECT_EQ(SplitArguments({"-r:u PROG", "x\ty\rz\x01w"}),
            (Words{"-r:u", "PROG", "x", "y", "z", "w"}));
  EXPECT_EQ(SplitArguments({std::string("a\0b", 3)}), (Words{"a", "b"}));
}

TEST(SplitArgumentsTest, DropsEmptyWords) {
  EXPECT_EQ(SplitArguments({"", "   ", "\t\n", " a  b "}), (Words{"a", "b"}));
  EXPECT_TRUE(SplitArguments({}).empty());
}

TEST(SplitArgumentsTest, KeepsCharactersAbove32) {
  // Bytes above 127 are negative as char; they must not be taken for control characters.
  EXPECT_EQ(SplitArguments({"\xE4\x7F!"}), (Words{"\xE4\x7F!"}));
}

TEST(SplitArgumentsTest, CutsEachWordTo255Characters) {
  Words words = SplitArguments({std::string(300, 'a') + " " + std::string(255, 'b')});
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], std::string(255, 'a'));
  EXPECT_EQ(words[1], std::string(255, 'b'));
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
