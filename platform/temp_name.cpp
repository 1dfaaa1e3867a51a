#include "platform/temp_name.h"

#include <cstdint>
#include <cstdio>

#include "platform/random_bytes.h"

namespace korva {

std::string MakeTempName() {
  // 64 random bits: a name another user plants in advance is hit by chance alone, and a
  // taken name is retried with a new one.
  uint64_t tag = 0;
  RandomBytes(&tag, sizeof tag);
  char buffer[32];
  snprintf(buffer, sizeof buffer, "KORVA%016llX.$$$", static_cast<unsigned long long>(tag));
  return buffer;
}

}  // namespace korva
