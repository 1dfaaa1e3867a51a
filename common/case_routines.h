// Letter-case copies of texts: only the ASCII letters change, every other byte
// (those above 127 included) stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// Letter case of a category of builtin words.
enum CaseMode : uint8_t { kLowerCase = 0, kMixedCase = 1, kUpperCase = 2 };

// Returns a copy of `s` with "a".."z" replaced by "A".."Z".
std::string UpperCase(std::string_view s);

// Returns a copy of `s` with "A".."Z" replaced by "a".."z".
std::string LowerCase(std::string_view s);

// The capital of one character, other characters unchanged.
inline char UpCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace korva
