#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

namespace {

char Fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes of the character that begins at `at`: a UTF-8 sequence counts as one character
// (so "?" matches "ä"), any other byte as one.
size_t CharLength(std::string_view text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  size_t end = at + 1;
  while (end < text.size() && end < at + length && (text[end] & 0xC0) == 0x80) ++end;
  return end - at;
}

// Matches one part (name or extension). Greedy with a single backtrack point for the last
// "*", which is enough because "*" never needs to be undone past a later "*".
bool MatchPart(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += CharLength(text, t);
    } else if (p < pattern.size() && Fold(pattern[p]) == Fold(text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = resume += CharLength(text, resume);
    } else {
      return false;
    }
  }
  // The text is used up: what is left of the pattern must be able to match nothing.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> SplitAtLastStop(std::string_view s) {
  size_t stop = s.rfind('.');
  if (stop == std::string_view::npos) return {s, {}};
  return {s.substr(0, stop), s.substr(stop + 1)};
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  auto [pattern_name, pattern_ext] = SplitAtLastStop(pattern);
  auto [name_name, name_ext] = SplitAtLastStop(name);
  return MatchPart(pattern_name, name_name) && MatchPart(pattern_ext, name_ext);
}

}  // namespace korva
