/*
 * Writes texts to files, runs the streamed line end conversion over them and demands the same
 * bytes that the in-memory conversion gives, then checks the stream comparison against plain
 * string equality.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "formatter/byte_streams.h"
#include "formatter/format_source.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

// The streamed conversion writes what the one over a whole text gives, wherever its chunks
// and the CR, LF and Ctrl-Z characters fall.
TEST(ByteStreamsTest, StreamedUnixLineEndsEqualTheWholeTextConversion) {
  test::TempDir dir;
  dir.Enter();
  RealDiskInterface disk;
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(7);
  const char kAlphabet[] = {'\r', '\n', 26, 'a', ' '};
  // The last entry is split in two because "\x1ab" would be read as one longer hex escape.
  std::vector<std::string> texts{"",
                                 "\r",
                                 "\r\n",
                                 "\x1a",
                                 "a\x1a\x1a",
                                 "a\x1a\r",
                                 "\r\x1a\n",
                                 "x\x1a"
                                 "b\x1a"};
  for (int i = 0; i < 300; ++i) {
    // The first 250 texts have 0 to 11 characters, the last 50 up to 199999.
    std::string text(random() % (i < 250 ? 12 : 200000), 'a');
    for (char& c : text) c = kAlphabet[random() % 5];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)));
    dir.WriteFile("IN", text);
    std::unique_ptr<FileHandle> in = disk.OpenRead("IN"), out = disk.CreateExclusive("OUT");
    ASSERT_TRUE(in && out);
    ASSERT_EQ(CopyUnixLineEnds(*in, *out), 0);
    ASSERT_EQ(out->Close(), 0);
    ASSERT_EQ(in->Close(), 0);
    EXPECT_EQ(dir.ReadFile("OUT"), WithUnixLineEnds(text));
    // OUT is created exclusively, so it has to be gone before the next round.
    disk.Erase("OUT");
  }
}

TEST(ByteStreamsTest, CompareStreamsSeesEveryDifference) {
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"abc", "abc"},
      {"abc", "abd"},
      {"abc", "ab"},
      {"", "a"},
      {std::string(200000, 'x'), std::string(200000, 'x')},
      {std::string(200000, 'x'), std::string(199999, 'x') + "y"},
  };
  for (const auto& [a, b] : kCases) {
    auto left = MemoryReader(a);
    auto right = MemoryReader(b);
    bool same = false;
    // Differing streams return 0 too: the answer comes only through `same`.
    EXPECT_EQ(CompareStreams(*left, *right, &same), 0);
    EXPECT_EQ(same, a == b) << a.size() << " " << b.size();
  }
}

}  // namespace
}  // namespace korva
