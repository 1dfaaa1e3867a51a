#include "formatter/line_end_blanks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

// A run of blanks waits until the next other character tells whether it goes out; the
// characters between such runs go out in one write each. The run is held as counts of
// blanks and tabs, so that memory stays flat for a run of any length.
class LineEndBlankDropper : public FileHandle {
 public:
  explicit LineEndBlankDropper(std::unique_ptr<FileHandle> sink) : sink_(std::move(sink)) {}
  FileStamp Stamp() override { return sink_->Stamp(); }
  long Read(char* buf, size_t n) override { return sink_->Read(buf, n); }
  uint16_t Write(const char* buf, size_t n) override {
    size_t from = 0;  // start of the characters not yet written or held
    for (size_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (IsBlankOrTab(c)) {
        if (uint16_t code = Put(buf + from, i - from)) return code;
        Hold(c);
        from = i + 1;
      } else if (!held_.empty()) {
        if (!EndsLine(c) || place_ == Place::kLiteral)
          if (uint16_t code = PutHeld()) return code;
        held_.clear();
      }
      Follow(c);
    }
    return Put(buf + from, n - from);
  }
  // Blanks at the very end of the text end its last line: they are dropped, unless a literal
  // holds them.
  uint16_t Close() override {
    uint16_t code = place_ == Place::kLiteral ? PutHeld() : 0;
    held_.clear();
    uint16_t closed = sink_->Close();
    return code != 0 ? code : closed;
  }

 private:
  uint16_t Put(const char* buf, size_t n) { return n == 0 ? 0 : sink_->Write(buf, n); }

  // A run of one character, as many times as it came.
  struct Run {
    char c;
    uint64_t count;
  };
  void Hold(char c) {
    if (held_.empty() || held_.back().c != c) held_.push_back({c, 0});
    ++held_.back().count;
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
        if (uint16_t code = Put((run.c == ' ' ? blanks : tabs).data(), part)) return code;
        left -= part;
      }
    return 0;
  }

  // The place after `c`: an apostrophe opens and closes a literal (a doubled one closes and
  // opens it again), the line end ends a literal and a "//" comment; "{", "(*" and "//"
  // open comments in code, which "}" and "*)" close ("(*)" opens one).
  void Follow(char c) {
    char before = last_;
    last_ = c;
    switch (place_) {
      case Place::kCode:
        if (c == '\'') place_ = Place::kLiteral;
        if (c == '{') place_ = Place::kBrace;
        if (c == '*' && before == '(') {
          place_ = Place::kParenStar;
          last_ = 0;  // the star that opens closes nothing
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
          last_ = 0;
        }
        return;
      case Place::kLineComment:
        if (EndsLine(c)) place_ = Place::kCode;
        return;
    }
  }

  std::unique_ptr<FileHandle> sink_;
  std::vector<Run> held_;
  Place place_ = Place::kCode;
  char last_ = 0;
};

}  // namespace

std::unique_ptr<FileHandle> WithoutLineEndBlanks(std::unique_ptr<FileHandle> sink) {
  if (!sink) return sink;
  return std::make_unique<LineEndBlankDropper>(std::move(sink));
}

}  // namespace korva
