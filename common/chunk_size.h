// The size of one read or write of a text that streams.
#pragma once

#include <cstddef>

namespace korva {

// Large enough that a system call costs little against its bytes, small enough for a buffer
// on the stack.
inline constexpr size_t kChunkSize = 64 * 1024;

}  // namespace korva
