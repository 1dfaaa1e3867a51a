#include "platform/subdirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/disk_interface.h"
#include "platform/posix/long_paths.h"

namespace korva {

namespace {

// Dotted directories are private (".git", ".cache"); a name holding "\" cannot be entered,
// since the host layer reads "\" as a separator.
bool Walkable(const std::string& name) {
  return !name.starts_with('.') && name.find('\\') == std::string::npos;
}

// Reads the real subdirectories of the open directory; returns 0 or an errno value. Each
// entry is looked at relative to the directory, so no path grows with the depth.
int CollectSubdirectories(DIR* dir, std::vector<std::string>* names) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno;
    std::string name = entry->d_name;
    if (!Walkable(name)) continue;
    struct stat info;
    // Not following links: a link to a directory is no directory of the tree.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(info.st_mode)) names->push_back(name);
  }
}

}  // namespace

uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  int fd = OpenDirectory(dir);
  DIR* stream = fd < 0 ? nullptr : ::fdopendir(fd);
  if (stream == nullptr) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    return DosCodeFromErrno(err, false);
  }
  int err = CollectSubdirectories(stream, names);
  ::closedir(stream);
  if (err != 0) return DosCodeFromErrno(err, false);
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace korva
