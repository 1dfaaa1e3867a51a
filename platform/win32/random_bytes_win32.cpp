// rand_s draws from the system's generator (RtlGenRandom), not from rand's seed.
#define _CRT_RAND_S
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "platform/random_bytes.h"

namespace korva {

void RandomBytes(void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) std::abort();
    size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(out, &value, n);
    out += n;
    size -= n;
  }
}

}  // namespace korva
