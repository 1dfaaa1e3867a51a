#include "support/kept_characters.h"

#include <string>

#include "common/char_sets.h"

namespace korva::test {

namespace {

constexpr size_t kShown = 30;  // characters shown on each side of a difference

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters that must be kept, letters in capitals.
std::string Significant(std::string_view text) {
  text = text.substr(0, text.find(kEndOfFile));
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsWhite(c)) continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// Cutting a literal adds a closing quote, and a plus sign and an opening quote after it.
bool MayBeAdded(char c) {
  return c == '\'' || c == '+';
}

std::string Around(const std::string& text, size_t at) {
  size_t from = at > kShown ? at - kShown : 0;
  std::string shown(1, '"');
  shown.append(text, from, at - from).append(">>").append(text, at, kShown).push_back('"');
  return shown;
}

std::string Parting(const std::string& in, size_t i, const std::string& out, size_t j) {
  return "kept characters part at input " + Around(in, i) + ", output " + Around(out, j);
}

}  // namespace

std::string LostCharacters(std::string_view input, std::string_view output, bool wrapped) {
  std::string in = Significant(input);
  std::string out = Significant(output);
  size_t i = 0;
  size_t j = 0;
  // Whatever the matching, the unmatched output is out minus in as multisets, so matching
  // greedily finds an extra character that may not be added whenever there is one.
  for (; j < out.size(); ++j) {
    if (i < in.size() && in[i] == out[j]) {
      ++i;
    } else if (!wrapped || !MayBeAdded(out[j])) {
      return Parting(in, i, out, j);
    }
  }
  return i == in.size() ? "" : Parting(in, i, out, j);
}

}  // namespace korva::test
