#include "formatter/byte_streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/char_sets.h"
#include "common/chunk_size.h"
#include "common/error_codes.h"

namespace korva {

namespace {

// Fills `buf` as far as the file goes; returns the count or -code.
long ReadFull(FileHandle& file, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    long part = file.Read(buf + got, n - got);
    if (part < 0) return part;
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  return static_cast<long>(got);
}

// The conversion one chunk at a time: a CR and a run of Ctrl-Z characters wait until the
// next character tells whether they go out.
class UnixEndWriter {
 public:
  explicit UnixEndWriter(FileHandle& out) : out_(out) {}
  void Put(char c) {
    if (in_tail_) return Flush(c);
    if (held_z_ > 0 && c != kEndOfFile) {
      // What follows the first run of Ctrl-Z characters is no program text: it stays as it
      // is, behind one Ctrl-Z.
      held_z_ = 1;
      in_tail_ = true;
      return Flush(c);
    }
    if (held_cr_) {
      held_cr_ = false;
      if (c == '\n') return Flush(c);
      FlushHeld(true);
    }
    if (c == kEndOfFile) return void(++held_z_);
    if (c == '\r') return void(held_cr_ = true);
    Flush(c);
  }
  // Ctrl-Z characters at the very end are dropped; a CR there stays.
  uint16_t Finish() {
    if (held_cr_) FlushHeld(true);
    Drain();
    return code_;
  }

 private:
  void Flush(char c) {
    FlushHeld(false);
    buffer_.push_back(c);
    if (buffer_.size() >= kChunkSize) Drain();
  }
  void FlushHeld(bool with_cr) {
    buffer_.append(held_z_, kEndOfFile);
    held_z_ = 0;
    if (with_cr) buffer_.push_back('\r');
  }
  void Drain() {
    if (code_ == 0 && !buffer_.empty()) code_ = out_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  FileHandle& out_;
  std::string buffer_;
  size_t held_z_ = 0;
  bool held_cr_ = false;
  bool in_tail_ = false;
  uint16_t code_ = 0;
};

}  // namespace

uint16_t CompareStreams(FileHandle& a, FileHandle& b, bool* same) {
  std::vector<char> left(kChunkSize), right(kChunkSize);
  for (;;) {
    long n = ReadFull(a, left.data(), kChunkSize);
    long m = ReadFull(b, right.data(), kChunkSize);
    if (n < 0 || m < 0) return static_cast<uint16_t>(-std::min(n, m));
    *same = n == m && std::memcmp(left.data(), right.data(), static_cast<size_t>(n)) == 0;
    if (!*same || n == 0) return 0;
  }
}

uint16_t CopyUnixLineEnds(FileHandle& in, FileHandle& out) {
  UnixEndWriter writer(out);
  std::vector<char> chunk(kChunkSize);
  long n;
  while ((n = in.Read(chunk.data(), kChunkSize)) > 0)
    for (long i = 0; i < n; ++i) writer.Put(chunk[static_cast<size_t>(i)]);
  uint16_t written = writer.Finish();
  return n < 0 ? static_cast<uint16_t>(-n) : written;
}

uint16_t CopyJoined(FileHandle& in, FileHandle& out, FileHandle* notes, FileHandle* tail) {
  std::vector<char> chunk(kChunkSize);
  // The last character waits: before notes, the end-of-text Ctrl-Z of the passes goes.
  bool held = false;
  char last = 0;
  long n = 0;
  uint16_t written = 0;
  while (written == 0 && (n = in.Read(chunk.data(), kChunkSize)) > 0) {
    if (held) written = out.Write(&last, 1);
    last = chunk[static_cast<size_t>(n - 1)];
    held = true;
    if (written == 0) written = out.Write(chunk.data(), static_cast<size_t>(n - 1));
  }
  if (n < 0) return static_cast<uint16_t>(-n);
  if (written != 0) return written;
  if (notes != nullptr && held && last == kEndOfFile) held = false;
  if (held)
    if (uint16_t code = out.Write(&last, 1)) return code;
  bool any = held;
  // Copies the rest of `part`, noting its last character.
  auto copy = [&](FileHandle& part) -> uint16_t {
    long got;
    while ((got = part.Read(chunk.data(), kChunkSize)) > 0) {
      if (uint16_t code = out.Write(chunk.data(), static_cast<size_t>(got))) return code;
      last = chunk[static_cast<size_t>(got - 1)];
      any = true;
    }
    return got < 0 ? static_cast<uint16_t>(-got) : 0;
  };
  if (notes != nullptr)
    if (uint16_t code = copy(*notes)) return code;
  if (tail == nullptr) return 0;
  if (!any || last != kEndOfFile)
    if (uint16_t code = out.Write(&kEndOfFile, 1)) return code;
  return copy(*tail);
}

}  // namespace korva
