#include <windows.h>

#include "platform/disk_interface.h"

namespace korva {

double RealDiskInterface::TimeOfDay() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // Whole hundredths only, as the DOS clock gives them.
  long seconds = now.wHour * 3600L + now.wMinute * 60L + now.wSecond;
  return static_cast<double>(seconds) + static_cast<double>(now.wMilliseconds / 10) / 100.0;
}

}  // namespace korva
