/*
 * Makes a file name printable in two passes. The first looks for a byte that is neither plain
 * ASCII nor part of a valid UTF-8 character, and without one the name is returned unchanged. The
 * second rebuilds the name in quotes, testing in the same order, so valid characters stay readable
 * beside the escaped bytes.
 */
#include "common/quoted_name.h"

#include <array>
#include <utility>

namespace korva {

namespace {

// The letter of each character that has a C escape of its own.
constexpr std::array<std::pair<char, char>, 9> kEscapes{{
    {'\a', 'a'},
    {'\b', 'b'},
    {'\t', 't'},
    {'\n', 'n'},
    {'\v', 'v'},
    {'\f', 'f'},
    {'\r', 'r'},
    {'"', '"'},
    {'\\', '\\'},
}};

// Returns 0 for a character without a letter of its own, which sends the caller on to octal.
char EscapeLetter(char c) {
  for (auto [from, letter] : kEscapes)
    if (c == from) return letter;
  return 0;
}

// The bounds test makes a character cut off at the end of the name count as invalid.
bool IsContinuation(std::string_view s, size_t at) {
  return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character of two or more bytes at `at`, or 0. The C1
// control characters (U+0080 to U+009F) count as invalid: some terminals obey them.
size_t Utf8Length(std::string_view s, size_t at) {
  auto lead = static_cast<unsigned char>(s[at]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  for (size_t i = 1; i < length; ++i)
    if (!IsContinuation(s, at + i)) return 0;
  if (length == 0) return 0;
  // Reading the second byte is in range: the length is at least 2 here and the loop has checked
  // every continuation byte.
  auto second = static_cast<unsigned char>(s[at + 1]);
  bool overlong_or_c1 = (lead == 0xC2 && second < 0xA0) || (lead == 0xE0 && second < 0xA0) ||
                        (lead == 0xF0 && second < 0x90);
  bool surrogate_or_too_big = (lead == 0xED && second >= 0xA0) || (lead == 0xF4 && second >= 0x90);
  return overlong_or_c1 || surrogate_or_too_big ? 0 : length;
}

bool IsPlain(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
}

bool NeedsQuotes(std::string_view name) {
  for (size_t i = 0; i < name.size();) {
    if (IsPlain(name[i])) {
      ++i;
    } else if (size_t n = Utf8Length(name, i); n > 0) {
      i += n;
    } else {
      return true;
    }
  }
  return false;
}

// Always three digits, so a digit that follows in the name cannot be taken into the escape: ESC
// (27) becomes \033, byte 0xFF becomes \377.
void AppendOctal(std::string& out, char c) {
  auto u = static_cast<unsigned char>(c);
  out += '\\';
  out += static_cast<char>('0' + (u >> 6));
  out += static_cast<char>('0' + ((u >> 3) & 7));
  out += static_cast<char>('0' + (u & 7));
}

}  // namespace

std::string QuotedName(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  std::string out = "\"";
  for (size_t i = 0; i < name.size();) {
    if (IsPlain(name[i])) {
      out += name[i++];
    } else if (size_t n = Utf8Length(name, i); n > 0) {
      out.append(name.substr(i, n));
      i += n;
    } else if (char letter = EscapeLetter(name[i]); letter != 0) {
      out += '\\';
      out += letter;
      ++i;
    } else {
      // One byte at a time, so the scan resumes at the very next byte after an invalid lead.
      AppendOctal(out, name[i++]);
    }
  }
  return out + '"';
}

}  // namespace korva
