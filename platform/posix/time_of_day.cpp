#include <algorithm>
#include <ctime>

#include "platform/disk_interface.h"

namespace korva {

double RealDiskInterface::TimeOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // Whole hundredths only, as the DOS clock gives them.
  long hundredths = now.tv_nsec / 10'000'000;
  // A leap second (tm_sec 60) must not push the result to 86400.
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + std::min(local.tm_sec, 59);
  return static_cast<double>(seconds) + static_cast<double>(hundredths) / 100.0;
}

}  // namespace korva
