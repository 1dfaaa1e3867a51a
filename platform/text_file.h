// A DOS-style text file over a FileHandle: buffered reads and writes, with failures left
// pending in the disk interface (IOResult semantics).
#pragma once

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/char_sets.h"
#include "common/piece_text.h"
#include "common/small_copy.h"
#include "platform/disk_interface.h"

namespace korva {

class TextFile {
 public:
  explicit TextFile(DiskInterface& disk) : disk_(&disk) {}
  ~TextFile();  // closes without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `path` for reading; failure is left pending.
  void OpenRead(const std::string& path);
  // Creates `path` exclusively for writing; failure is left pending.
  void CreateExclusive(const std::string& path);
  // Binds an already open handle (memory or test) for reading or writing.
  void AttachReader(std::unique_ptr<FileHandle> handle);
  void AttachWriter(std::unique_ptr<FileHandle> handle);
  // Flushes and closes; failure is left pending. A file that is not open is left alone.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // The identity of the open file (not valid when none is open, or over memory).
  FileStamp Stamp() { return handle_ ? handle_->Stamp() : FileStamp{}; }

  // The next character; 26 (Ctrl-Z) once nothing is left, on every further call, or while a
  // failure is pending. A read failure is left pending.
  char ReadChar() {
    if (pos_ < limit_) [[likely]]
      return buffer_[pos_++];
    return ReadCharSlow();
  }
  // True when the character after the one ReadChar returned last is buffered, readable
  // without a failure pending, and other than `c`: what a caller may know without a read.
  bool NextIsOtherThan(char c) const { return pos_ < limit_ && buffer_[pos_] != c; }
  // True when nothing is left, the next character is Ctrl-Z, or a failure is pending.
  bool Eof() {
    if (pos_ < limit_) [[likely]]
      return buffer_[pos_] == kEndOfFile;
    return EofSlow();
  }
  // Called by the disk interface when a failure becomes pending: the fast paths of ReadChar
  // and Eof stop until the slow path finds the failure read.
  void StopBufferedReads() { limit_ = 0; }
  // As TakeRunAfter, but without reading past the buffer: a long run comes in parts, so that
  // its taker can pass each part on before it takes the next.
  size_t TakePartAfter(char first, const CharSet& members, PieceText& out) {
    size_t end = RunEnd(members);
    if (end != filled_) return TakeRunAfterTo(first, end, members, out);
    out.push_back(first);
    out.append(buffer_.data() + pos_, end - pos_);
    return TakeTo(end);
  }
  // Reads on while the next character is in `members`, appending those characters to `out`;
  // returns how many. Stops before the first other character, at the end, or at a failure.
  size_t TakeRun(const CharSet& members, PieceText& out) {
    return TakeRunTo(RunEnd(members), members, out);
  }
  // As TakeRun, with `first` (the character ReadChar returned last) appended in front: when
  // it still stands before the run in the buffer, both go in one copy, so that the text can
  // be read back in whole blocks without waiting for a byte-sized store. Returns the
  // characters of the run, without `first`.
  size_t TakeRunAfter(char first, const CharSet& members, PieceText& out) {
    return TakeRunAfterTo(first, RunEnd(members), members, out);
  }
  // Reads on while the next character is a blank, without keeping the blanks; returns how
  // many (same stops as TakeRun).
  size_t SkipBlanks() {
    size_t end = RunEnd(BlankChars);
    if (end == filled_) [[unlikely]]
      return RunSlow(BlankChars, nullptr);
    return TakeTo(end);
  }
  // The start of a line, scanned in the buffer in one go: takes the rest of a line break
  // whose first character (CR or LF) ReadChar returned last, that is an LF after a CR, and
  // the blanks and tabs after it, then the character after them as ReadChar would. Sets
  // `next` to it and `blanks` and `tabs` to how many of each were taken, and returns true;
  // when the buffer ends first or a failure may be pending it takes nothing and returns
  // false, and the caller reads character by character.
  bool TakeLineStart(char first, char& next, size_t& blanks, size_t& tabs) {
    const char* text = buffer_.data();
    size_t at = pos_;
    if (first == '\r' && at < limit_ && text[at] == '\n') ++at;
    size_t tab_count = 0;
    size_t blank_count = 0;
    for (; at < limit_; ++at) {
      char c = text[at];
      if (c == kBlank) {
        // The zero after the buffered input ends the run within the slack.
        size_t end = static_cast<size_t>(SkipByte(text + at, kBlank) - text);
        blank_count += end - at;
        at = end - 1;
      } else if (c == '\t') {
        ++tab_count;
      } else {
        next = c;
        pos_ = at + 1;
        blanks = blank_count;
        tabs = tab_count;
        return true;
      }
    }
    return false;
  }
  // The buffered characters from the read position up to the next CR or LF, when that line
  // break is buffered as well and no Ctrl-Z comes before it; nothing otherwise. They stay
  // unread until Advance takes them.
  std::optional<std::string_view> BufferedLine() const {
    if (disk_->Pending()) return std::nullopt;
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + filled_;
    for (const char* at = FindLineStop(begin); at < end; at = FindLineStop(at + 1)) {
      if (*at == '\r' || *at == '\n') return std::string_view(begin, at - begin);
      if (*at == kEndOfFile) return std::nullopt;
      // a zero byte of the text itself: go on
    }
    return std::nullopt;
  }
  // The characters from the read position on, at least `count` of them unless the text ends
  // first, read into the buffer as needed; they stay unread. Empty while a failure is
  // pending.
  std::string_view Ahead(size_t count);
  // Takes `count` buffered characters (at most what BufferedLine showed) as read.
  void Advance(size_t count) { pos_ += count; }
  // How many characters of the file lie before the read position (ReadChar's next one).
  uint64_t Offset() const { return base_ + pos_; }
  // A further reader of the open file from its first byte, as FileHandle::ReadAgain gives
  // one (null where its handle gives none): what a pass needs again is read again instead of
  // being held.
  std::unique_ptr<FileHandle> ReadAgain() { return handle_ ? handle_->ReadAgain() : nullptr; }
  // Buffers `text` for writing; does nothing while a failure is pending.
  void Write(std::string_view text) {
    if (!Fits(text.size())) [[unlikely]]
      return PutSlow(text.data(), text.size());
    CopySmall(out_.data() + used_, text.data(), text.size());
    Filled(text.size());
  }
  // As Write, for a text that is readable for kCopySlack bytes past its end. True when the
  // text went into the buffer as it is, with no failure pending then or after: the caller
  // need not ask.
  bool WritePadded(std::string_view text) {
    if (!Fits(text.size())) [[unlikely]] {
      PutSlow(text.data(), text.size());
      return false;
    }
    CopyPadded(out_.data() + used_, text.data(), text.size());
    Filled(text.size());
    return true;
  }
  // Writes `count` blanks (same rules as Write).
  void WriteBlanks(size_t count) {
    if (!Fits(count)) [[unlikely]]
      return PutSlow(nullptr, count);
    std::memset(out_.data() + used_, kBlank, count);
    Filled(count);
  }

 private:
  // Where the run of `members` from pos_ ends in the buffer; filled_ when it reaches the end
  // of the buffered input or a failure is pending (the slow paths then decide). Words and
  // indentation, the runs of nearly every line, are scanned several bytes per step.
  size_t RunEnd(const CharSet& members) const {
    if (disk_->Pending()) return filled_;
    const char* begin = buffer_.data();
    const char* at = begin + pos_;
    // The zero after the buffered input ends a run of a set without it, with no bound test.
    if (&members == &IdentChars) return static_cast<size_t>(SkipLetters(at) - begin);
    if (&members == &BlankChars) return static_cast<size_t>(SkipByte(at, kBlank) - begin);
    if (!members.Has('\0')) {
      while (members.Has(*at)) ++at;
      return static_cast<size_t>(at - begin);
    }
    const char* end = begin + filled_;
    if (members.StopCount() > 0) at = SkipToStop(at, end, members);
    while (at < end && members.Has(*at)) ++at;
    return static_cast<size_t>(at - begin);
  }
  // TakeRunAfter for the run that RunEnd found to end at `end`: a run is searched once.
  size_t TakeRunAfterTo(char first, size_t end, const CharSet& members, PieceText& out) {
    if (end != filled_ && pos_ > 0 && buffer_[pos_ - 1] == first) [[likely]] {
      out.AppendPadded(buffer_.data() + pos_ - 1, end - pos_ + 1);
      return TakeTo(end);
    }
    out.push_back(first);
    return TakeRunTo(end, members, out);
  }
  // Appends the buffered run up to `end` (from RunEnd) to `out`, or the run across refills
  // when it reaches the end of the buffer; returns how many characters it has.
  size_t TakeRunTo(size_t end, const CharSet& members, PieceText& out) {
    if (end == filled_) [[unlikely]]
      return RunSlow(members, &out);
    out.AppendPadded(buffer_.data() + pos_, end - pos_);
    return TakeTo(end);
  }
  // Moves the read position to `end`; returns how many characters that took.
  size_t TakeTo(size_t end) {
    size_t taken = end - pos_;
    pos_ = end;
    return taken;
  }
  // The first of the stop characters of `members` from `at` on, or the start of the last
  // partial block before `end`, a block at a time: literals and comments are long runs.
  static const char* SkipToStop(const char* at, [[maybe_unused]] const char* end,
                                [[maybe_unused]] const CharSet& members) {
#if defined(__SSE2__)
    for (; end - at >= 16; at += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i stops = _mm_setzero_si128();
      for (size_t i = 0; i < members.StopCount(); ++i)
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(x, _mm_set1_epi8(members.Stop(i))));
      if (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops)); found != 0)
        return at + std::countr_zero(found);
    }
#endif
    return at;
  }
  // The first byte at or after `p` that is no letter or "_", sixteen per step (the words
  // of a text differ in length, and a test per character mispredicts at the end of nearly
  // every one): the zero after the buffered input stops it within the slack.
  static const char* SkipLetters(const char* p) {
#if defined(__SSE2__)
    const __m128i kCaseBit = _mm_set1_epi8(0x20);
    const __m128i kBeforeA = _mm_set1_epi8('a' - 1);
    const __m128i kAfterZ = _mm_set1_epi8('z' + 1);
    const __m128i kUnderscore = _mm_set1_epi8('_');
    for (;; p += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Bytes from 128 on are negative here, so they fall outside the letters.
      __m128i small = _mm_or_si128(x, kCaseBit);
      __m128i letter =
          _mm_and_si128(_mm_cmpgt_epi8(small, kBeforeA), _mm_cmplt_epi8(small, kAfterZ));
      __m128i member = _mm_or_si128(letter, _mm_cmpeq_epi8(x, kUnderscore));
      unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(member)) & 0xFFFFu;
      if (others != 0) return p + std::countr_zero(others);
    }
#else
    while (IdentChars.Has(*p)) ++p;
    return p;
#endif
  }
  // The run across refills, appended to `out` unless it is null.
  size_t RunSlow(const CharSet& members, PieceText* out);
  // The first byte at or after `p` other than `c` (not zero), eight bytes at a time: the
  // zero after the buffered input stops it within the slack.
  static const char* SkipByte(const char* p, char c) {
    static_assert(std::endian::native == std::endian::little);
    uint64_t pattern = static_cast<uint8_t>(c) * 0x0101010101010101ull;
    for (;; p += 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      if (uint64_t other = x ^ pattern; other != 0) return p + std::countr_zero(other) / 8;
    }
  }
  // The first CR, LF, Ctrl-Z or zero byte at or after `p`, eight bytes at a time: the zero
  // after the buffered input stops it within the slack.
  static const char* FindLineStop(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each byte of `v` that is zero, and only of those.
    auto zero_bytes = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
    for (;; p += 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      uint64_t stops = zero_bytes(x) | zero_bytes(x ^ '\r' * kOnes) | zero_bytes(x ^ '\n' * kOnes) |
                       zero_bytes(x ^ kEndOfFile * kOnes);
      if (stops != 0) return p + std::countr_zero(stops) / 8;
    }
  }
  char ReadCharSlow();
  bool EofSlow();
  bool Fill();         // refills the read buffer; false at the end or on failure
  bool FillMore();     // reads more behind the unread characters; false as Fill
  void ForgetInput();  // no buffered input, the zero after it in place
  void Flush();
  // Buffers `n` characters of `text`, or `n` blanks when it is null, flushing as it fills.
  void PutSlow(const char* text, size_t n);
  void Register();    // as a reader with the disk interface, once
  void Unregister();  // the same undone
  // True when `count` characters go into the write buffer as they are, with no failure
  // pending: the one test of the fast paths.
  bool Fits(size_t count) const {
    return count <= room_ && !disk_->Pending();
  }
  void Filled(size_t count) {
    used_ += count;
    room_ -= count;
  }

  DiskInterface* disk_;
  std::unique_ptr<FileHandle> handle_;
  bool writing_ = false;
  bool at_end_ = false;
  // Reading: buffer_ holds filled_ bytes of the file, a zero after them, and slack up to
  // kCopySlack bytes, so that runs end at the zero without a bound test and are copied in
  // whole blocks.
  std::string buffer_;
  size_t filled_ = 0;
  size_t pos_ = 0;     // read position in buffer_
  uint64_t base_ = 0;  // characters of the file before buffer_
  // The end of what ReadChar and Eof may take without further tests: filled_, or 0
  // while a failure may be pending.
  size_t limit_ = 0;
  bool registered_ = false;  // known to the disk interface as a reader
  // Writing: out_ has kBufferSize bytes and the slack, of which the first used_ bytes wait
  // to be written; room_ is what is left of kBufferSize, and stays 0 unless the file is
  // open for writing, so that the one test of the fast paths also covers a file that
  // cannot be written.
  std::string out_;
  size_t used_ = 0;
  size_t room_ = 0;
};

}  // namespace korva
