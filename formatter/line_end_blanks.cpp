#include "formatter/line_end_blanks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/char_sets.h"

namespace korva {

namespace {

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

bool EndsLine(char c) {
  return c == '\r' || c == '\n' || c == kEndOfFile;
}

// Where the characters written so far end, as program text reads them: the blanks that end
// a literal left open at its line end belong to the literal, so they stay.
enum class Place : uint8_t { kCode, kLiteral, kBrace, kParenStar, kLineComment };

// The characters at which the place may change or blanks may end a line, per place: every
// other character goes out as it is, so a text is searched for these a block at a time.
constexpr size_t kMaxStops = 7;
using Stops = std::array<char, kMaxStops>;  // unused entries repeat a member
constexpr std::array<Stops, 5> kStops{{
    {'\r', '\n', kEndOfFile, '\'', '{', '*', '/'},  // code
    {'\r', '\n', kEndOfFile, '\'', '\'', '\'', '\''},
    {'\r', '\n', kEndOfFile, '}', '}', '}', '}'},
    {'\r', '\n', kEndOfFile, ')', ')', ')', ')'},
    {'\r', '\n', kEndOfFile, '\r', '\r', '\r', '\r'},
}};
constexpr size_t kScanBlock = 16;

#if defined(__SSE2__)
// Each stop sixteen times over, to compare a block with.
alignas(16) constexpr auto kStopBlocks = [] {
  std::array<std::array<std::array<char, kScanBlock>, kMaxStops>, kStops.size()> blocks{};
  for (size_t place = 0; place < kStops.size(); ++place)
    for (size_t i = 0; i < kMaxStops; ++i) blocks[place][i].fill(kStops[place][i]);
  return blocks;
}();
#endif

// The stops of `place` among the kScanBlock characters from `block` (fewer at `end`), as bits.
unsigned StopBits(const char* block, const char* end, Place place) {
  size_t count = static_cast<size_t>(end - block);
#if defined(__SSE2__)
  std::array<char, kScanBlock> tail;
  if (count < kScanBlock) [[unlikely]] {
    tail.fill(0);  // a zero is no stop
    block = static_cast<const char*>(std::memcpy(tail.data(), block, count));
  }
  const auto& stops = kStopBlocks[static_cast<size_t>(place)];
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  __m128i found = _mm_setzero_si128();
  for (const auto& stop : stops)
    found = _mm_or_si128(
        found, _mm_cmpeq_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(stop.data()))));
  return static_cast<unsigned>(_mm_movemask_epi8(found));
#else
  count = std::min(count, kScanBlock);
  const Stops& stops = kStops[static_cast<size_t>(place)];
  unsigned bits = 0;
  for (size_t i = 0; i < count; ++i)
    if (std::find(stops.begin(), stops.end(), block[i]) != stops.end()) bits |= 1u << i;
  return bits;
#endif
}

// A run of blanks waits until the next other character tells whether it goes out; the
// characters between the runs that go go out in one write each, so a whole block of text
// is mostly one write. A run at the end of a block is held as counts of blanks and tabs,
// so that memory stays flat for a run of any length.
class LineEndBlankDropper : public FileHandle {
 public:
  explicit LineEndBlankDropper(std::unique_ptr<FileHandle> sink) : sink_(std::move(sink)) {}
  FileStamp Stamp() override { return sink_->Stamp(); }
  long Read(char* buf, size_t n) override { return sink_->Read(buf, n); }
  uint16_t Write(const char* buf, size_t n) override {
    const char* end = buf + n;
    const char* from = buf;  // start of the characters not yet written
    if (!held_.empty()) {
      // The held run goes on into this block, or ends at its first other character.
      const char* other = std::find_if_not(buf, end, IsBlankOrTab);
      Hold(buf, other);
      if (other == end) return 0;
      if (uint16_t code = EndHeld(*other)) return code;
      from = other;
    }
    reset_at_ = nullptr;
    for (const char* block = from; block < end; block += kScanBlock)
      for (unsigned bits = StopBits(block, end, place_); bits != 0;) {
        unsigned offset = static_cast<unsigned>(std::countr_zero(bits));
        bits &= bits - 1;
        const char* at = block + offset;
        if (EndsLine(*at)) {
          // The blanks before a line end go, unless a literal holds them.
          const char* blanks = at;
          while (blanks > from && IsBlankOrTab(blanks[-1])) --blanks;
          if (blanks != at && place_ != Place::kLiteral) {
            if (uint16_t code = Put(from, blanks)) return code;
            from = at;
          }
        }
        Place was = place_;
        Follow(at, Before(buf, at));
        // Another place stops at other characters: the rest of the block is searched anew.
        if (place_ != was) bits = StopBits(block, end, place_) & ~((2u << offset) - 1);
      }
    // Blanks at the end of the block wait for the next character.
    const char* blanks = end;
    while (blanks > from && IsBlankOrTab(blanks[-1])) --blanks;
    if (n > 0) last_ = reset_at_ == end - 1 ? 0 : end[-1];
    if (uint16_t code = Put(from, blanks)) return code;
    Hold(blanks, end);
    return Drain();
  }
  // Blanks at the very end of the text end its last line: they are dropped, unless a literal
  // holds them.
  uint16_t Close() override {
    uint16_t code = place_ == Place::kLiteral ? PutHeld() : 0;
    held_.clear();
    if (code == 0) code = Drain();
    uint16_t closed = sink_->Close();
    return code != 0 ? code : closed;
  }

 private:
  // The characters between dropped runs go out together when the block ends (Drain): a sink
  // on a file would otherwise take one system call per line. One part alone is not copied.
  uint16_t Put(const char* from, const char* to) {
    if (from == to) return 0;
    if (first_ == nullptr && gathered_.empty()) {
      first_ = from;
      first_end_ = to;
      return 0;
    }
    if (first_ != nullptr) gathered_.assign(first_, first_end_);
    first_ = nullptr;
    gathered_.append(from, to);
    // A long literal's held blanks go out in parts: memory stays flat.
    return gathered_.size() >= kGatherLimit ? Drain() : 0;
  }
  uint16_t Drain() {
    uint16_t code = 0;
    if (first_ != nullptr)
      code = sink_->Write(first_, static_cast<size_t>(first_end_ - first_));
    else if (!gathered_.empty())
      code = sink_->Write(gathered_.data(), gathered_.size());
    first_ = nullptr;
    gathered_.clear();
    return code;
  }

  // A run of one character, as many times as it came.
  struct Run {
    char c;
    uint64_t count;
  };
  void Hold(const char* from, const char* to) {
    for (; from < to; ++from) {
      if (held_.empty() || held_.back().c != *from) held_.push_back({*from, 0});
      ++held_.back().count;
    }
  }
  // The held run ends at `c`: it goes out, unless `c` ends the line outside a literal.
  uint16_t EndHeld(char c) {
    uint16_t code = !EndsLine(c) || place_ == Place::kLiteral ? PutHeld() : 0;
    held_.clear();
    return code;
  }
  uint16_t PutHeld() {
    static constexpr size_t kBlock = 4096;
    static const std::array<char, kBlock> blanks = [] {
      std::array<char, kBlock> text;
      text.fill(' ');
      return text;
    }();
    static const std::array<char, kBlock> tabs = [] {
      std::array<char, kBlock> text;
      text.fill('\t');
      return text;
    }();
    for (const Run& run : held_)
      for (uint64_t left = run.count; left > 0;) {
        size_t part = static_cast<size_t>(std::min<uint64_t>(left, kBlock));
        const char* text = (run.c == ' ' ? blanks : tabs).data();
        if (uint16_t code = Put(text, text + part)) return code;
        left -= part;
      }
    return 0;
  }

  // The character before `at` as the place rules see it: 0 after the star that opens a
  // "(*" comment and after the ")" that closes one, so that neither pairs again.
  char Before(const char* buf, const char* at) const {
    if (at == buf) return last_;
    return at - 1 == reset_at_ ? 0 : at[-1];
  }

  // The place after the stop at `at`: an apostrophe opens and closes a literal (a doubled
  // one closes and opens it again), the line end ends a literal and a "//" comment; "{",
  // "(*" and "//" open comments in code, which "}" and "*)" close ("(*)" opens one).
  void Follow(const char* at, char before) {
    char c = *at;
    switch (place_) {
      case Place::kCode:
        if (c == '\'') place_ = Place::kLiteral;
        if (c == '{') place_ = Place::kBrace;
        if (c == '*' && before == '(') {
          place_ = Place::kParenStar;
          reset_at_ = at;
        }
        if (c == '/' && before == '/') place_ = Place::kLineComment;
        return;
      case Place::kLiteral:
        if (c == '\'' || EndsLine(c)) place_ = Place::kCode;
        return;
      case Place::kBrace:
        if (c == '}') place_ = Place::kCode;
        return;
      case Place::kParenStar:
        if (c == ')' && before == '*') {
          place_ = Place::kCode;
          reset_at_ = at;
        }
        return;
      case Place::kLineComment:
        if (EndsLine(c)) place_ = Place::kCode;
        return;
    }
  }

  static constexpr size_t kGatherLimit = size_t{64} << 10;

  std::unique_ptr<FileHandle> sink_;
  const char* first_ = nullptr;  // the one part not yet written, in the caller's block
  const char* first_end_ = nullptr;
  std::string gathered_;  // the parts not yet written, when there are several
  std::vector<Run> held_;
  Place place_ = Place::kCode;
  char last_ = 0;                   // the character before the block, as Before sees it
  const char* reset_at_ = nullptr;  // in the block: the last character Before sees as 0
};

}  // namespace

std::unique_ptr<FileHandle> WithoutLineEndBlanks(std::unique_ptr<FileHandle> sink) {
  if (!sink) return sink;
  return std::make_unique<LineEndBlankDropper>(std::move(sink));
}

}  // namespace korva
