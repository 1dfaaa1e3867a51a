#include "platform/subdirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/error_codes.h"
#include "platform/directory_tree.h"
#include "platform/disk_interface.h"
#include "platform/posix/long_paths.h"

namespace korva {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Dotted directories are private (".git", ".cache"). A name is taken as the host spells it:
// each is opened relative to its parent, so "\\" in it is a character like any other.
bool Walkable(const std::string& name) {
  return !name.starts_with('.');
}

// Reads the real subdirectories of the open directory, with their identities, and the
// symbolic links to directories (marked as links); returns 0 or an errno value. Each entry is
// looked at relative to the directory, so no path grows with the depth.
int CollectSubdirectories(DIR* dir, std::vector<TreeDirectory>* found) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno;
    std::string name = entry->d_name;
    if (!Walkable(name)) continue;
    // The listing's own type, where the file system gives one, spares a file its look.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_DIR && entry->d_type != DT_LNK) continue;
    struct stat info;
    // Not following links: a link to a directory is no directory of the tree.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the listing: nothing to walk
      return errno;
    }
    if (S_ISDIR(info.st_mode))
      found->push_back(
          {name, 0, 0, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)});
    // Only to be named: whether it leads to a directory is all that is looked at behind it.
    struct stat behind;
    if (S_ISLNK(info.st_mode) && ::fstatat(::dirfd(dir), entry->d_name, &behind, 0) == 0 &&
        S_ISDIR(behind.st_mode))
      found->push_back({name, 0, 0, 0, 0, true});
  }
}

// The subdirectories of the directory open as `fd` (which stays open), in byte order.
int ListOpenDirectory(int fd, std::vector<TreeDirectory>* found) {
  int copy = ::dup(fd);
  DIR* stream = copy < 0 ? nullptr : ::fdopendir(copy);
  if (stream == nullptr) {
    int err = errno;
    if (copy >= 0) ::close(copy);
    return err;
  }
  int err = CollectSubdirectories(stream, found);
  ::closedir(stream);
  std::sort(found->begin(), found->end(),
            [](const TreeDirectory& a, const TreeDirectory& b) { return a.name < b.name; });
  return err;
}

bool SameIdentity(int fd, const TreeDirectory& dir) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_dev) == dir.device &&
         static_cast<uint64_t>(info.st_ino) == dir.inode;
}

}  // namespace

uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  int fd = OpenDirectory(dir);
  if (fd < 0) return DosCodeFromErrno(errno, false);
  std::vector<TreeDirectory> found;
  int err = ListOpenDirectory(fd, &found);
  ::close(fd);
  if (err != 0) return DosCodeFromErrno(err, false);
  for (TreeDirectory& entry : found)
    if (!entry.link) names->push_back(std::move(entry.name));
  return 0;
}

DirectoryTree::~DirectoryTree() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

uint16_t DirectoryTree::Open() {
  int fd = ::open(".", kDirFlags & ~O_NOFOLLOW);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    return DosCodeFromErrno(err, false);
  }
  dirs_.assign(1, TreeDirectory{"", 0, 0, static_cast<uint64_t>(info.st_dev),
                                static_cast<uint64_t>(info.st_ino)});
  handle_ = fd;
  held_ = 0;
  return 0;
}

uint16_t DirectoryTree::HeldChildren(std::vector<TreeDirectory>* children) {
  int err = ListOpenDirectory(static_cast<int>(handle_), children);
  return err == 0 ? 0 : DosCodeFromErrno(err, false);
}

uint16_t DirectoryTree::Step(size_t to) {
  const TreeDirectory& target = dirs_[to];
  // A child by its name, never through a link; the parent by "..", which no link can be.
  const char* name = to == dirs_[held_].parent ? ".." : target.name.c_str();
  int fd = ::openat(static_cast<int>(handle_), name, kDirFlags);
  if (fd < 0) return errno == ENOENT ? kPathNotFound : DosCodeFromErrno(errno, false);
  // Swapped or moved since the listing: that is no directory of the tree.
  if (!SameIdentity(fd, target)) {
    ::close(fd);
    return kPathNotFound;
  }
  ::close(static_cast<int>(handle_));
  handle_ = fd;
  held_ = to;
  return 0;
}

uint16_t DirectoryTree::EnterHeld() {
  return ::fchdir(static_cast<int>(handle_)) == 0 ? 0 : DosCodeFromErrno(errno, false);
}

}  // namespace korva
