/*
 * Turns each backslash into a slash: `a\b.txt` becomes `a/b.txt`.
 */
#include <algorithm>

#include "platform/disk_interface.h"

namespace korva {

std::string HostPath(const std::string& path) {
  std::string host = path;
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

}  // namespace korva
