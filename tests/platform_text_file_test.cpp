#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/char_sets.h"
#include "common/chunk_size.h"
#include "platform/disk_interface.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

// A handle with scripted behaviour: reads `data`, then fails with `read_code` (if set);
// writes fail with `write_code` (if set); counts the calls it sees.
struct ScriptedHandle : FileHandle {
  std::string data;
  size_t pos = 0;
  uint16_t read_code = 0, write_code = 0, close_code = 0;
  int* write_calls = nullptr;
  std::string* written = nullptr;

  long Read(char* buf, size_t n) override {
    size_t count = std::min(n, data.size() - pos);
    if (count == 0 && read_code != 0) return -static_cast<long>(read_code);
    std::memcpy(buf, data.data() + pos, count);
    pos += count;
    return static_cast<long>(count);
  }
  uint16_t Write(const char* buf, size_t n) override {
    if (write_calls) ++*write_calls;
    if (write_code != 0) return write_code;
    if (written) written->append(buf, n);
    return 0;
  }
  uint16_t Close() override { return close_code; }
};

// "x", `length` letters q, `code`, then `end`. (Appended piece by piece: GCC 12 at -O3
// warns falsely about "literal" + std::string.)
std::string TextAround(size_t length, char code, const char* end) {
  std::string text = "x";
  text.append(length, 'q');
  text += code;
  return text.append(end);
}

std::string ReadAll(TextFile& file, size_t max = 1 << 20) {
  std::string text;
  while (!file.Eof() && text.size() < max) text += file.ReadChar();
  return text;
}

class TextFileTest : public testing::Test {
 protected:
  RealDiskInterface disk_;
  TextFile file_{disk_};
};

TEST_F(TextFileTest, ReadsEveryByteThenCtrlZForever) {
  file_.AttachReader(MemoryReader("a\r\nb\n"));
  for (char expected : std::string("a\r\nb\n")) {
    EXPECT_FALSE(file_.Eof());
    EXPECT_EQ(file_.ReadChar(), expected);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(file_.Eof());
    EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  }
  EXPECT_EQ(disk_.IoResult(), 0);
}

TEST_F(TextFileTest, CtrlZInTheDataIsEndOfFileButStillReadable) {
  file_.AttachReader(
      MemoryReader(std::string("ab\x1A"
                               "cd")));
  EXPECT_EQ(ReadAll(file_), "ab");
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_FALSE(file_.Eof());
  EXPECT_EQ(file_.ReadChar(), 'c');
}

TEST_F(TextFileTest, CtrlZOnABufferBoundaryIsSeen) {
  // The read buffer holds one chunk; the Ctrl-Z is the first byte of the second fill.
  std::string text(kChunkSize, 'x');
  file_.AttachReader(MemoryReader(text + kEndOfFile + "tail"));
  EXPECT_EQ(ReadAll(file_), text);
  EXPECT_TRUE(file_.Eof());
}

TEST_F(TextFileTest, ReadFailureIsPendingAndReadsAsEnd) {
  auto handle = std::make_unique<ScriptedHandle>();
  handle->data = "abc";
  handle->read_code = 100;
  file_.AttachReader(std::move(handle));
  EXPECT_EQ(ReadAll(file_), "abc");
  EXPECT_TRUE(disk_.Pending());
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(disk_.IoResult(), 100);
  EXPECT_EQ(disk_.IoResult(), 0);
}

// Runs are taken in bulk from the buffer: they must run on across refills and stop exactly
// where one character at a time would.
TEST_F(TextFileTest, RunsCrossBufferEndsAndStopAtTheFirstOtherCharacter) {
  const std::string letters(70'000, 'q');
  const std::string blanks(70'000, ' ');
  file_.AttachReader(MemoryReader("x" + letters + ";" + blanks + "y" + "ab\x1a" + "cd"));
  EXPECT_EQ(file_.ReadChar(), 'x');
  PieceText word;
  EXPECT_EQ(file_.TakeRun(IdentChars, word), letters.size());
  EXPECT_EQ(std::string_view(word), letters);
  EXPECT_EQ(file_.ReadChar(), ';');
  EXPECT_EQ(file_.SkipBlanks(), blanks.size());
  EXPECT_EQ(file_.ReadChar(), 'y');
  word.clear();
  EXPECT_EQ(file_.TakeRun(IdentChars, word), 2u);  // Ctrl-Z is no letter
  EXPECT_TRUE(file_.Eof());
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(file_.ReadChar(), 'c');
  EXPECT_EQ(file_.SkipBlanks(), 0u);
  EXPECT_EQ(file_.ReadChar(), 'd');
  EXPECT_EQ(file_.SkipBlanks(), 0u);  // at the end
  EXPECT_TRUE(file_.Eof());
}

// The line start read one character at a time, as TakeLineStart must take it.
void ReadLineStart(TextFile& file, char first, char& next, size_t& blanks, size_t& tabs) {
  next = first == '\r' ? file.ReadChar() : first;
  if (next == '\n') next = file.ReadChar();
  for (; next == ' ' || next == '\t'; next = file.ReadChar()) ++(next == ' ' ? blanks : tabs);
}

// A line start is scanned in the buffer when all of it is there; wherever the buffer ends
// inside it, nothing is taken and the characters still read one by one as before.
TEST_F(TextFileTest, LineStartIsTakenWholeOrNotAtAll) {
  for (std::string start : {"\r\n  \t \ty", "\r\ry", "\n\n", "\r\t", "\n   \x1a"}) {
    for (size_t before = kChunkSize - 12; before <= kChunkSize + 1; ++before) {
      std::string text = std::string(before, 'x') + start + "z";
      std::string taken[2];
      for (int fast = 0; fast < 2; ++fast) {
        TextFile file(disk_);
        file.AttachReader(MemoryReader(text));
        while (file.ReadChar() != start[0]) {
        }
        char next = 0;
        size_t blanks = 0;
        size_t tabs = 0;
        if (fast == 0 || !file.TakeLineStart(start[0], next, blanks, tabs))
          ReadLineStart(file, start[0], next, blanks, tabs);
        taken[fast] = std::to_string(blanks) + " " + std::to_string(tabs) + " " + next;
        for (int i = 0; i < 3; ++i) taken[fast] += ReadAll(file) + file.ReadChar();
      }
      EXPECT_EQ(taken[1], taken[0]) << before << " " << start.size();
    }
  }
  file_.AttachReader(MemoryReader("a\n  b"));
  EXPECT_EQ(file_.ReadChar(), 'a');
  EXPECT_EQ(file_.ReadChar(), '\n');
  disk_.SetPending(5);
  char next = 0;
  size_t blanks = 0;
  size_t tabs = 0;
  EXPECT_FALSE(file_.TakeLineStart('\n', next, blanks, tabs));
  EXPECT_EQ(disk_.IoResult(), 5);
  if (!file_.TakeLineStart('\n', next, blanks, tabs))
    ReadLineStart(file_, '\n', next, blanks, tabs);
  EXPECT_EQ(next, 'b');
  EXPECT_EQ(blanks, 2u);
}

// A word's first character is read before its run: it must come out in front of the run
// whether it still stands in the buffer, lies before a refill, or was never read from it.
TEST_F(TextFileTest, RunAfterPutsTheGivenCharacterInFront) {
  const std::string letters(70'000, 'q');
  file_.AttachReader(MemoryReader("xyz;" + letters + "w;"));
  PieceText word;
  EXPECT_EQ(file_.ReadChar(), 'x');
  EXPECT_EQ(file_.TakeRunAfter('x', IdentChars, word), 2u);
  EXPECT_EQ(std::string_view(word), "xyz");
  EXPECT_EQ(file_.ReadChar(), ';');
  EXPECT_EQ(file_.ReadChar(), 'q');
  word.clear();
  EXPECT_EQ(file_.TakeRunAfter('q', IdentChars, word), letters.size());
  EXPECT_EQ(std::string_view(word), letters + "w");
  EXPECT_EQ(file_.ReadChar(), ';');
  word.clear();
  EXPECT_EQ(file_.TakeRunAfter('Z', IdentChars, word), 0u);  // at the end
  EXPECT_EQ(std::string_view(word), "Z");
}

// A run of letters is found many characters at a time: it must end at exactly the first
// character that is no letter, whatever its code and wherever it falls.
TEST_F(TextFileTest, LetterRunsEndAtTheFirstOtherByteOfAnyValue) {
  for (size_t length = 0; length <= 40; ++length) {
    for (int code = 0; code < 256; ++code) {
      const std::string text = TextAround(length, static_cast<char>(code), "z;");
      size_t expected = 0;
      while (IdentChars.Has(text[1 + expected])) ++expected;
      TextFile file(disk_);
      file.AttachReader(MemoryReader(text));
      ASSERT_EQ(file.ReadChar(), 'x');
      PieceText word;
      EXPECT_EQ(file.TakeRunAfter('x', IdentChars, word), expected) << length << " " << code;
      EXPECT_EQ(std::string_view(word), text.substr(0, 1 + expected));
    }
  }
}

// A run of a complement set (the text of a literal or comment) is searched for the
// characters left out a block at a time: it must end at exactly the first of them, zero
// bytes of the text included in the run.
TEST_F(TextFileTest, ComplementRunsEndAtTheFirstCharacterLeftOut) {
  static constexpr CharSet kRunChars = CharSet{"\n\r'*}\x1a"}.Complement();
  static_assert(kRunChars.StopCount() == 6);
  for (size_t length = 0; length <= 40; ++length) {
    for (int code = 0; code < 256; ++code) {
      std::string text = TextAround(length, static_cast<char>(code), "z'");
      text[length / 2] = '\0';
      size_t expected = 0;
      while (kRunChars.Has(text[1 + expected])) ++expected;
      TextFile file(disk_);
      file.AttachReader(MemoryReader(text));
      ASSERT_EQ(file.ReadChar(), text[0]);
      PieceText run;
      EXPECT_EQ(file.TakeRunAfter(text[0], kRunChars, run), expected) << length << " " << code;
      EXPECT_EQ(std::string_view(run), text.substr(0, 1 + expected));
    }
  }
}

TEST_F(TextFileTest, BufferedLineShowsTheRestOfALineWhoseBreakIsBuffered) {
  std::string text = "xab" + std::string(1, '\0') + "c\r\nd\ne\x1a\r\nf";
  text += std::string(70'000, 'g') + "\r\n";
  file_.AttachReader(MemoryReader(text));
  EXPECT_EQ(file_.ReadChar(), 'x');
  auto line = file_.BufferedLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, std::string_view("ab\0c", 4));  // a zero byte is text
  file_.Advance(line->size());
  EXPECT_EQ(file_.ReadChar(), '\r');
  EXPECT_EQ(file_.ReadChar(), '\n');
  EXPECT_EQ(file_.BufferedLine(), std::string_view("d"));  // a lone LF ends a line too
  file_.Advance(1);
  EXPECT_EQ(file_.ReadChar(), '\n');
  EXPECT_FALSE(file_.BufferedLine());  // Ctrl-Z before the line break
  EXPECT_EQ(file_.ReadChar(), 'e');
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(file_.ReadChar(), '\r');
  EXPECT_EQ(file_.ReadChar(), '\n');
  EXPECT_FALSE(file_.BufferedLine());  // its break lies past the buffer
  EXPECT_EQ(file_.ReadChar(), 'f');
  disk_.SetPending(5);
  EXPECT_FALSE(file_.BufferedLine());
  EXPECT_EQ(disk_.IoResult(), 5);
}

TEST_F(TextFileTest, RunsTakeNothingWhileAFailureIsPending) {
  file_.AttachReader(MemoryReader("a   bcd"));
  EXPECT_EQ(file_.ReadChar(), 'a');
  EXPECT_TRUE(file_.NextIsOtherThan('x'));
  EXPECT_FALSE(file_.NextIsOtherThan(' '));
  disk_.SetPending(5);
  EXPECT_FALSE(file_.NextIsOtherThan('x'));  // unknown while a failure is pending
  PieceText word;
  EXPECT_EQ(file_.SkipBlanks(), 0u);
  EXPECT_EQ(file_.TakeRun(IdentChars, word), 0u);
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(file_.SkipBlanks(), 3u);
  EXPECT_EQ(file_.TakeRun(IdentChars, word), 3u);
}

TEST_F(TextFileTest, FailureArisingMidBufferStopsEveryOpenReaderAtOnce) {
  file_.AttachReader(MemoryReader("abc"));
  TextFile other(disk_);
  other.AttachReader(MemoryReader("xyz"));
  EXPECT_EQ(file_.ReadChar(), 'a');
  EXPECT_EQ(other.ReadChar(), 'x');
  disk_.SetPending(101);  // as a failed write of another file would
  EXPECT_TRUE(file_.Eof());
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(other.ReadChar(), kEndOfFile);
  EXPECT_EQ(disk_.IoResult(), 101);
  EXPECT_EQ(file_.ReadChar(), 'b');
  EXPECT_EQ(other.ReadChar(), 'y');
  other.Close();
  disk_.SetPending(5);  // a closed reader is no longer told
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
}

TEST_F(TextFileTest, PendingFailureStopsReadsAndWritesUntilRead) {
  file_.AttachReader(MemoryReader("abc"));
  disk_.SetPending(5);
  disk_.SetPending(2);  // the first failure stays
  EXPECT_TRUE(file_.Eof());
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(file_.ReadChar(), 'a');

  std::string out;
  TextFile writer(disk_);
  writer.AttachWriter(MemoryWriter(&out));
  writer.Write("lost");
  disk_.SetPending(5);
  writer.Write("also lost");
  writer.Close();
  EXPECT_EQ(disk_.IoResult(), 5);
  EXPECT_EQ(out, "");
}

TEST_F(TextFileTest, WritesAreBufferedAndExact) {
  int calls = 0;
  std::string out;
  auto handle = std::make_unique<ScriptedHandle>();
  handle->write_calls = &calls;
  handle->written = &out;
  file_.AttachWriter(std::move(handle));
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    file_.Write("ab\r\n");
    file_.WriteBlanks(i % 3);
    expected += "ab\r\n" + std::string(i % 3, ' ');
  }
  file_.Write(std::string(1, kEndOfFile));
  expected += kEndOfFile;
  file_.Close();
  EXPECT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(out, expected);
  EXPECT_LE(calls, 2);  // 50 KB: one system call per buffer, not one per text
}

TEST_F(TextFileTest, FailedWriteSurfacesAtCloseAtTheLatest) {
  auto handle = std::make_unique<ScriptedHandle>();
  handle->write_code = 101;
  file_.AttachWriter(std::move(handle));
  file_.Write("short");
  EXPECT_FALSE(disk_.Pending());  // still in the buffer
  file_.Close();
  EXPECT_FALSE(file_.IsOpen());
  EXPECT_EQ(disk_.IoResult(), 101);
}

TEST_F(TextFileTest, FailedWriteOfAFullBufferIsPendingAtOnceAndLaterWritesDoNothing) {
  int calls = 0;
  auto handle = std::make_unique<ScriptedHandle>();
  handle->write_code = 101;
  handle->write_calls = &calls;
  file_.AttachWriter(std::move(handle));
  file_.Write(std::string(70000, 'x'));
  EXPECT_TRUE(disk_.Pending());
  file_.Write(std::string(70000, 'y'));
  file_.Close();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(disk_.IoResult(), 101);
}

TEST_F(TextFileTest, CloseFailureIsPending) {
  auto handle = std::make_unique<ScriptedHandle>();
  handle->close_code = 101;
  file_.AttachWriter(std::move(handle));
  file_.Close();
  EXPECT_EQ(disk_.IoResult(), 101);
  file_.Close();  // no longer open: nothing happens
  EXPECT_EQ(disk_.IoResult(), 0);
}

TEST_F(TextFileTest, FailedOpenIsPendingAndTheFileReadsAsEmpty) {
  test::TempDir dir;
  dir.Enter();
  file_.OpenRead("MISSING.PAS");
  EXPECT_FALSE(file_.IsOpen());
  EXPECT_TRUE(file_.Eof());
  EXPECT_EQ(file_.ReadChar(), kEndOfFile);
  EXPECT_EQ(disk_.IoResult(), 2);
}

TEST_F(TextFileTest, RoundTripsALargeFileOnDisk) {
  test::TempDir dir;
  dir.Enter();
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += std::string("\xE4\xFF\0", 3);  // high and zero bytes pass unchanged
  file_.CreateExclusive("OUT.TXT");
  file_.Write(text);
  file_.Close();
  ASSERT_EQ(disk_.IoResult(), 0);
  EXPECT_EQ(dir.ReadFile("OUT.TXT"), text);

  TextFile reader(disk_);
  reader.OpenRead("OUT.TXT");
  EXPECT_EQ(ReadAll(reader), text);
  reader.Close();
  EXPECT_EQ(disk_.IoResult(), 0);
}

}  // namespace
}  // namespace korva
