/*
 * Tries the whole path in one open and, only on ENAMETOOLONG, walks it name by name, holding one
 * descriptor at a time.
 */
#include "platform/posix/long_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korva {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

int OpenEachName(int fd, const std::string& path, int flags) {
  for (size_t start = 0; start < path.size() && fd >= 0;) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty names are skipped: "/a//b" opens just "a", then "b".
    if (end > start) {
      int next = ::openat(fd, path.substr(start, end - start).c_str(), flags);
      // close may change errno, so the value from openat is kept and put back for the caller.
      int err = errno;
      ::close(fd);
      fd = next;
      errno = err;
    }
    start = end + 1;
  }
  return fd;
}

int OpenDirectory(const std::string& path) {
  int fd = ::open(path.empty() ? "." : path.c_str(), kDirFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  bool absolute = path.starts_with('/');
  return OpenEachName(::open(absolute ? "/" : ".", kDirFlags), path, kDirFlags);
}

}  // namespace korva
