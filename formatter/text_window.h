// A window over a text that is read as it is needed: a text in memory, or a file read in
// blocks, so that the lexer can look a few characters ahead without holding a whole file.
#pragma once

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/chunk_size.h"
#include "formatter/second_reading.h"
#include "platform/disk_interface.h"

namespace korva {

class TextWindow {
 public:
  // Over `text`, which must outlive the window.
  explicit TextWindow(std::string_view text) : data_(text.data()), filled_(text.size()) {}
  // Over what `source` reads, from its current position, into `buffer` (kept by the caller
  // from text to text, so that a run of small files allocates it once).
  TextWindow(FileHandle& source, std::vector<char>& buffer)
      : source_(&source), origin_(&source), buffer_(buffer), streams_(true) {}

  // How far a look ahead (LookingAhead) reaches past the mark in what the window holds;
  // beyond it a window over a file that can be read again reads a second time instead.
  static constexpr size_t kHeldAhead = size_t{1} << 20;
  // While one lives, the scanner only looks ahead (for what follows a literal): nothing it
  // reads then is taken, so that far ahead Peek, RunLength and DistanceTo may answer from a
  // second reading of the file, and a literal of any length is looked past without being
  // held. Skip may then move past what the window holds; the next Peek reads up to there.
  class LookingAhead {
   public:
    explicit LookingAhead(TextWindow& window) : window_(window) { ++window_.looking_; }
    ~LookingAhead() { --window_.looking_; }
    LookingAhead(const LookingAhead&) = delete;
    LookingAhead& operator=(const LookingAhead&) = delete;

   private:
    TextWindow& window_;
  };

  // The character `ahead` places after the current one; Ctrl-Z after the end of the text.
  char Peek(size_t ahead = 0) {
    size_t at = pos_ + ahead;
    return at < filled_ ? data_[at] : PeekSlow(ahead);
  }
  // Moves `count` characters on.
  void Skip(size_t count) { pos_ += count; }
  // How many characters from the one `from` places ahead belong to `members`, looked up per byte in
  // a table of 256 flags; the window grows to hold them all.
  size_t RunLength(const bool* members, size_t from = 0) {
    size_t at = pos_ + from;
    while (at < filled_ && members[static_cast<uint8_t>(data_[at])]) ++at;
    if (at < filled_ || source_ == nullptr) return at - pos_ - from;
    return RunLengthSlow(members, from);
  }
  // As RunLength for the word characters (letters, digits, "_"), or for blanks and tabs:
  // sixteen at a time where the processor can.
  size_t WordRun(size_t from, const bool* members) { return Run<kWord>(from, members); }
  size_t BlankRun(const bool* members) { return Run<kBlankOrTab>(0, members); }
  // Moves past the run of blanks and tabs (`members`) from the current character, between
  // two tokens: in a text read from a file what lies before gives way as it is read, so that
  // a run of any length streams.
  void SkipBlankRun(const bool* members) {
    if (!streams_) return Skip(BlankRun(members));
    SkipRunStreaming(members);
  }
  // How many characters from the one `from` places ahead come before the next `c`; the
  // window grows to hold them all (all of the text when there is no `c`).
  size_t DistanceTo(char c, size_t from = 0);

  // The `count` characters from the current one, which RunLength has made readable; valid
  // until the window reads more.
  std::string_view Ahead(size_t count) const { return {data_ + pos_, count}; }
  // The current character and how many from it are readable without reading more: a scanner
  // may walk them by pointer and Skip what it took.
  const char* Here() const { return data_ + pos_; }
  size_t Readable() const { return filled_ - pos_; }
  // Marks the current character as the first that must stay readable (a token's start).
  void Mark() { mark_ = pos_; }
  // Inside a long token read from a file: what lies before the current character gives way
  // to later blocks, so that a comment or literal of any length streams (Marked() then holds
  // only the token's end). A text in memory keeps its mark.
  void GiveWay() {
    if (streams_) mark_ = pos_;
  }
  // How far the current character lies past the mark, and a return to such a place (never
  // before the mark, whose characters stay readable).
  size_t SinceMark() const { return pos_ - mark_; }
  void BackToMark(size_t offset) { pos_ = mark_ + offset; }
  // The characters from the mark to the current one.
  std::string_view Marked() const { return {data_ + mark_, pos_ - mark_}; }
  // The DOS code of a failed read, or 0.
  uint16_t ReadError() const {
    return read_error_ != 0 || far_ == nullptr ? read_error_ : far_->error();
  }
  // How many characters of the text lie before the current one.
  size_t Offset() const { return dropped_ + pos_; }

 private:
  enum RunKind { kWord, kBlankOrTab };
#if defined(__SSE2__)
  // The members of `kind` among 16 characters, as bits.
  template <RunKind kind>
  static int Members16(const char* at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (kind == kBlankOrTab)
      return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
    // Unsigned range tests: x - low <= span exactly when max(x - low, span) == span.
    auto in_range = [](__m128i x, char low, char span) {
      __m128i t = _mm_sub_epi8(x, _mm_set1_epi8(low));
      __m128i limit = _mm_set1_epi8(span);
      return _mm_cmpeq_epi8(_mm_max_epu8(t, limit), limit);
    };
    __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 25);
    __m128i digit = in_range(v, '0', 9);
    __m128i underscore = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore));
  }
#endif
  template <RunKind kind>
  size_t Run(size_t from, const bool* members) {
#if defined(__SSE2__)
    size_t at = pos_ + from;
    while (at + 16 <= filled_) {
      int mask = Members16<kind>(data_ + at);
      if (mask != 0xFFFF) return at + std::countr_one(static_cast<unsigned>(mask)) - pos_ - from;
      at += 16;
    }
    size_t done = at - pos_;
    return done - from + RunLength(members, done);
#else
    return RunLength(members, from);
#endif
  }
  char PeekSlow(size_t ahead);
  // True when a look ahead reaches `at` (a place past what the window holds) far enough past
  // the mark to be read a second time, and the file can be.
  bool ReadsFar(size_t at);
  // Through the second reading, from the place `at` (past what the window holds): as
  // DistanceTo and RunLength go on from there, counted from `from`.
  size_t FarDistanceTo(char c, size_t at, size_t from);
  size_t FarRunLength(const bool* members, size_t at, size_t from);
  size_t RunLengthSlow(const bool* members, size_t from);
  void SkipRunStreaming(const bool* members);
  // Reads the next block behind what the window holds; false at the end of the source.
  bool ReadMore();

  const char* data_ = nullptr;
  size_t filled_ = 0;
  size_t pos_ = 0;
  size_t mark_ = 0;
  size_t dropped_ = 0;            // characters of the text that gave way to later blocks
  FileHandle* source_ = nullptr;  // null once everything is read, or for a text in memory
  FileHandle* origin_ = nullptr;  // the file, for a second reading
  std::unique_ptr<SecondReading> far_;
  int looking_ = 0;  // LookingAhead objects alive
  std::vector<char>& buffer_ = own_buffer_;
  std::vector<char> own_buffer_;
  uint16_t read_error_ = 0;
  bool streams_ = false;  // over a file, read in blocks
};

}  // namespace korva
