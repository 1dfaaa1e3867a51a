// Unpredictable bytes from the host, for names that others must not guess.
#pragma once

#include <cstddef>

namespace korva {

// Fills `size` bytes at `buffer` from the host's random source (getrandom, or the system's
// generator on Windows).
void RandomBytes(void* buffer, size_t size);

}  // namespace korva
