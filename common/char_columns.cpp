#include "common/char_columns.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korva {

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;

}  // namespace

void CharColumnCheck::Feed(std::string_view part) {
  const char* at = part.data();
  const char* end = at + part.size();
  while (at < end && !invalid_) {
    // Source text is mostly ASCII: sixteen bytes at a time (eight without SSE2) while no
    // character is open.
#if defined(__SSE2__)
    if (left_ == 0 && end - at >= 16) {
      if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) == 0) {
        at += 16;
        continue;
      }
    }
#endif
    if (left_ == 0 && end - at >= 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      if ((word & kHighBits) == 0) {
        at += 8;
        continue;
      }
    }
    auto b = static_cast<uint8_t>(*at++);
    if (left_ > 0) {
      invalid_ = b < low_ || b > high_;
      --left_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    multi_byte_ = true;
    // The lead byte gives the length, and for some leads a narrower second byte.
    if (b >= 0xC2 && b <= 0xDF) {
      left_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      left_ = 2;
      if (b == 0xE0) low_ = 0xA0;   // overlong
      if (b == 0xED) high_ = 0x9F;  // surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
      left_ = 3;
      if (b == 0xF0) low_ = 0x90;   // overlong
      if (b == 0xF4) high_ = 0x8F;  // past U+10FFFF
    } else {
      invalid_ = true;
    }
  }
}

bool CountsCharacters(std::string_view text) {
  CharColumnCheck check;
  check.Feed(text);
  return check.CountsCharacters();
}

}  // namespace korva
