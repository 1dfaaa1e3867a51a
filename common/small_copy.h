// Copying the few bytes of a word or piece of text.
#pragma once

#include <cstddef>
#include <cstring>

namespace korva {

// Copies `n` bytes from `from` to `to` (the ranges must not overlap), touching no byte
// outside either range. Up to 32 bytes it uses two fixed-size moves that may overlap each
// other: for the short words and pieces of a text a call to memcpy costs more than the copy.
inline void CopySmall(char* to, const char* from, size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n > 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n > 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// The bytes that a buffer keeps beyond its text, readable and writable, for CopyPadded.
inline constexpr size_t kCopySlack = 32;

// Copies `n` bytes in whole blocks of 16 (one move of a vector register), so without a
// branch on the length for a short text: both ranges must extend kCopySlack bytes past
// `n`, and the bytes copied past `n` are garbage the caller ignores. The first block goes
// untested (the slack covers it when `n` is 0); most words and pieces fit in it.
inline constexpr size_t kCopyBlock = 16;
static_assert(kCopyBlock <= kCopySlack);
inline void CopyPadded(char* to, const char* from, size_t n) {
  size_t at = 0;
  do {
    std::memcpy(to + at, from + at, kCopyBlock);
    at += kCopyBlock;
  } while (at < n);
}

}  // namespace korva
