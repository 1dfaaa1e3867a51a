// The formatting settings of one fuzz input, taken from its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatter/format_state.h"

namespace korva {

// Bytes at the start of a fuzz input that choose the settings; the text follows them.
inline constexpr size_t kFuzzOptionBytes = 4;

// Settings from `bytes` (kFuzzOptionBytes of them), every one within the range the command
// line allows: word conversion, compact output, comment column and wrapping from the first
// byte's low bits, the indentation step from the second, the line length from the third and
// the comment column, at most the line length, from the fourth.
FormatOptions FuzzOptions(const uint8_t* bytes);

}  // namespace korva
