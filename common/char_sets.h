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
    return other;
  }

 private:
  std::array<bool, 256> bits_{};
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

inline constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
inline constexpr bool IsLineBreak(char c) {
  return c == kCr || c == kLf;
}

// The characters with which a command-line argument may begin.
inline constexpr CharSet ArgStartChars = [] {
  CharSet s = MakeLetters();
  s.AddRange('0', '9');
  s.Add("!*-?[]");
  return s;
}();

// The break characters of the wrap pass.
inline constexpr CharSet WrapBreakChars{" *+,-./;="};

}  // namespace korva
