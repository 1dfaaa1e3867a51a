#include "platform/temp_name.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace korva {

std::string MakeTempName() {
  // The process id keeps concurrent runs apart; the counter and the clock keep the runs of
  // one process apart. A file takes several names, so the id is asked once.
  static std::atomic<unsigned> counter{0};
  static const unsigned long pid = static_cast<unsigned long>(getpid());
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char buffer[64];
  snprintf(buffer, sizeof buffer, "KORVA%lX_%X%04lX.$$$", pid, counter++,
           static_cast<unsigned long>(now) & 0xFFFFul);
  return buffer;
}

}  // namespace korva
