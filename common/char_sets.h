// Sets of characters, tested by character code.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace korva {

// A set of byte values with constant-time membership.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr CharSet(std::string_view members) { Add(members); }
  constexpr void Add(std::string_view members) {
    for (char c : members) bits_[static_cast<uint8_t>(c)] = true;
  }
  constexpr void AddRange(char first, char last) {
    for (int c = static_cast<uint8_t>(first); c <= static_cast<uint8_t>(last); ++c) bits_[c] = true;
  }
  constexpr bool Has(char c) const { return bits_[static_cast<uint8_t>(c)]; }
  // Every character that is not in this set.
  constexpr CharSet Complement() const {
    CharSet other;
    for (size_t i = 0; i < bits_.size(); ++i) other.bits_[i] = !bits_[i];
    size_t members = 0;
    for (bool in : bits_) members += in ? 1 : 0;
    if (members <= kMaxStops)
      for (size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i]) other.stops_[other.stop_count_++] = static_cast<char>(i);
    return other;
  }
  // For a complement of at most kMaxStops characters, the characters it leaves out, which
  // end a run of it: a run can then be searched for them a block at a time. None otherwise.
  static constexpr size_t kMaxStops = 8;
  constexpr size_t StopCount() const { return stop_count_; }
  constexpr char Stop(size_t i) const { return stops_[i]; }

 private:
  std::array<bool, 256> bits_{};
  std::array<char, kMaxStops> stops_{};
  uint8_t stop_count_ = 0;
};

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kTab = 9;
constexpr char kBlank = ' ';
constexpr char kEndOfFile = 26;  // Ctrl-Z, the end of a DOS text

constexpr CharSet MakeLetters() {
  CharSet s;
  s.AddRange('A', 'Z');
  s.AddRange('a', 'z');
  s.Add("_");
  return s;
}

// The word characters of the formatter: letters and underscore, no digits.
inline constexpr CharSet IdentChars = MakeLetters();

// The blank alone: runs of it are scanned eight bytes at a time.
inline constexpr CharSet BlankChars{" "};

inline constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
inline constexpr bool IsLineBreak(char c) {
  return c == kCr || c == kLf;
}

// The characters with which no command-line argument may begin: a source name names a file
// below the current directory ("-" begins an option).
inline constexpr CharSet NoArgumentStart{"./\\"};

// The break characters of the wrap pass.
inline constexpr CharSet WrapBreakChars{" *+,-./;="};

}  // namespace korva
