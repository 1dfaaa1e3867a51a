// The buffer between a run and its checks: readers on other threads get exactly the bytes
// written, in order, however the writes and reads are cut, and never wait past the end.
#include "formatter/growing_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korva {
namespace {

std::string ReadAll(FileHandle& reader, size_t block) {
  std::string text;
  std::vector<char> buffer(block);
  for (long got; (got = reader.Read(buffer.data(), block)) > 0;)
    text.append(buffer.data(), static_cast<size_t>(got));
  return text;
}

TEST(GrowingTextTest, ReadersBesideTheWriterGetEveryByteInOrder) {
  std::string expected;
  for (int i = 0; expected.size() < 1'000'000; ++i) expected += std::to_string(i * 7919) + ' ';
  GrowingText text;
  std::unique_ptr<FileHandle> first = text.Reader();
  std::unique_ptr<FileHandle> second = text.Reader();
  std::string read_first;
  std::string read_second;
  std::thread a([&] { read_first = ReadAll(*first, 1); });
  std::thread b([&] { read_second = ReadAll(*second, 65536); });
  std::unique_ptr<FileHandle> writer = text.Writer();
  for (size_t at = 0, step = 1; at < expected.size(); at += step, step = step * 3 % 4099 + 1)
    ASSERT_EQ(writer->Write(expected.data() + at, std::min(step, expected.size() - at)), 0);
  EXPECT_EQ(writer->Close(), 0);
  a.join();
  b.join();
  EXPECT_EQ(read_first, expected);
  EXPECT_EQ(read_second, expected);
  EXPECT_EQ(text.Take(), expected);
}

TEST(GrowingTextTest, AWriterDroppedUnclosedEndsTheText) {
  GrowingText text;
  std::unique_ptr<FileHandle> reader = text.Reader();
  std::string read;
  std::thread t([&] { read = ReadAll(*reader, 16); });
  {
    std::unique_ptr<FileHandle> writer = text.Writer();
    writer->Write("begin", 5);
  }          // a failure that unwinds past the writer
  t.join();  // the reader got the end: what it read before is no text anyone uses
  EXPECT_TRUE(std::string_view("begin").starts_with(read));
  GrowingText empty;
  empty.Writer()->Close();
  EXPECT_EQ(ReadAll(*empty.Reader(), 8), "");
}

// Held while equal to an original: a text that ends equal to it reads as empty, one that
// parts from it (a byte, or its length, longer or shorter) reads whole.
TEST(GrowingTextTest, ATextHeldWhileEqualReadsOnlyOnceItParts) {
  const std::string original = "begin x := 1 end.";
  for (const std::string& written :
       {original, std::string("begin x := 2 end."), original + " ", original.substr(0, 5)}) {
    GrowingText text;
    text.HoldWhileEqualTo(original);
    std::unique_ptr<FileHandle> reader = text.Reader();
    std::string read;
    std::thread t([&] { read = ReadAll(*reader, 4); });
    std::unique_ptr<FileHandle> writer = text.Writer();
    writer->Write(written.data(), written.size());
    writer->Close();
    t.join();
    EXPECT_EQ(read, written == original ? "" : written);
    EXPECT_EQ(text.Take(), written);
  }
}

}  // namespace
}  // namespace korva
