#include "platform/disk_interface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/error_codes.h"
#include "platform/posix/at_path.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/long_paths.h"
#include "platform/posix/path_code.h"
#include "platform/step_hook.h"
#include "platform/text_file.h"

namespace korva {

namespace {

// A missing file is 2, but a missing directory on the way to it is 3, as DOS tells them apart.
bool DirectoryPartMissing(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  struct stat info;
  return ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

// Renames without replacing; returns 0 or an errno value.
int RenameNoReplace(const AtPath& from, const AtPath& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, from.dir, from.name.c_str(), to.dir, to.name.c_str(), kNoReplace) ==
      0)
    return 0;
  // Kernels or file systems without the flag fall back to checking first.
  if (errno != ENOSYS && errno != EINVAL) return errno;
#endif
  struct stat info;
  if (::fstatat(to.dir, to.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) == 0 ? 0 : errno;
}

// Read-write, so that what a run writes to its private file is read back through the same
// open (ReadAgain), never through the name.
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// A held directory needs only to be searched, as a name in it would: O_PATH asks no more.
#ifdef O_PATH
constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the directory `dir` one name at a time, never through a symbolic link: FileBehind
// spells a directory without any, so one that appears later is refused. Returns the
// descriptor, or -1 with errno set.
int OpenDirectoryNoFollow(int base, const std::string& dir) {
  if (dir == ".") return ::openat(base, ".", kDirFlags);
  return OpenEachName(::openat(base, dir.starts_with('/') ? "/" : ".", kDirFlags), dir,
                      kDirFlags | O_NOFOLLOW);
}

// Opens the scratch directory `dir`, the user's own setting: the directories on its way are
// taken as named (the system's own often lead through links, as /var on some hosts), the
// directory itself never through a link. Returns the descriptor, or -1 with errno set.
int OpenScratchDirectory(int base, std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir == "/" || dir == ".") return ::openat(base, dir.c_str(), kDirFlags);
  int parent = ::openat(base, DirName(dir).c_str(), kDirFlags);
  if (parent < 0) return -1;
  int fd = ::openat(parent, BaseName(dir).c_str(), kDirFlags | O_NOFOLLOW);
  int err = errno;
  ::close(parent);
  errno = err;
  return fd;
}

}  // namespace

uint16_t PathCode(int err, const std::string& host_path, bool writing) {
  if (err == ENOENT && DirectoryPartMissing(host_path)) return kPathNotFound;
  return DosCodeFromErrno(err, writing);
}

AtPath RealDiskInterface::Locate(const std::string& path) const {
  intptr_t held = HeldHandle(path);
  if (held < 0) return {Base(), path, false};
  return {static_cast<int>(held), BaseName(path), true};
}

AtPath RealDiskInterface::LocateBelow(const std::string& path) const {
  AtPath at = Locate(path);
  for (std::string dir = DirName(path); !at.held && DirName(dir) != dir;) {
    dir = DirName(dir);
    auto it = held_.find(dir);
    if (it == held_.end()) continue;
    // What follows the held directory's own spelling of itself.
    std::string rest = dir == "." ? path : path.substr(dir == "/" ? 1 : dir.size() + 1);
    return {static_cast<int>(it->second.handle), rest, true};
  }
  return at;
}

int RealDiskInterface::Base() const {
  return base_ < 0 ? AT_FDCWD : base_;
}

int RealDiskInterface::RegistryDir(const AtPath& at) const {
  // A task's plain name lies in the task's directory, not the current one.
  bool plain = at.name.find('/') == std::string::npos;
  return at.held || (base_ >= 0 && plain) ? at.dir : -1;
}

std::unique_ptr<DiskInterface> RealDiskInterface::ForTask(intptr_t dir) {
  int fd = dir < 0 ? ::open(".", kDirFlags) : ::fcntl(static_cast<int>(dir), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto task = std::make_unique<RealDiskInterface>();
  task->shared_temps_ = &Temps();
  task->base_ = fd;
  task->FollowLinks(FollowsLinks());
  return task;
}

RealDiskInterface::~RealDiskInterface() {
  for (const auto& [dir, held] : held_)
    if (held.handle != base_) ::close(static_cast<int>(held.handle));
  if (base_ >= 0) ::close(base_);
}

uint16_t RealDiskInterface::HoldDirectory(const std::string& dir) {
  return HoldOpened(dir, "hold", [&] {
    // A task holds its own directory for as long as it lives: a hold of it opens nothing.
    return dir == "." && base_ >= 0 ? base_
           : dir == ScratchDir()    ? OpenScratchDirectory(Base(), dir)
                                    : OpenDirectoryNoFollow(Base(), dir);
  });
}

uint16_t RealDiskInterface::HoldOnTheWayUp(const std::string& dir, WayUp way,
                                           const std::string& below, bool* held) {
  auto parent = held_.find(below);
  if (way == WayUp::kParentOf && parent == held_.end()) return kPathNotFound;
  uint16_t code = HoldOpened(dir, "hold on the way up", [&] {
    if (way == WayUp::kParentOf)
      return ::openat(static_cast<int>(parent->second.handle), "..", kDirFlags);
    if (way == WayUp::kCurrent) return ::openat(Base(), ".", kDirFlags);
    int fd = ::openat(Base(), dir.c_str(), kDirFlags);
    // A path longer than one call takes is walked, as named.
    if (fd < 0 && errno == ENAMETOOLONG)
      fd = OpenEachName(::openat(Base(), dir.starts_with('/') ? "/" : ".", kDirFlags), dir,
                        kDirFlags);
    return fd;
  });
  *held = code == 0;
  return code;
}

template <typename Open>
uint16_t RealDiskInterface::HoldOpened(const std::string& dir, [[maybe_unused]] const char* step,
                                       Open open) {
  Held& held = held_[dir];
  if (held.count == 0) {
    int fd = open();
    KORVA_STEP(step);
    if (fd < 0) {
      held_.erase(dir);
      return errno == ENOENT ? kPathNotFound : DosCodeFromErrno(errno, false);
    }
    held.handle = fd;
  }
  ++held.count;
  return 0;
}

void RealDiskInterface::ReleaseDirectory(const std::string& dir) {
  auto it = held_.find(dir);
  if (it == held_.end() || --it->second.count > 0) return;
  if (it->second.handle != base_) ::close(static_cast<int>(it->second.handle));
  held_.erase(it);
}

std::unique_ptr<FileHandle> RealDiskInterface::OpenRead(const std::string& path) {
  // Non-blocking, so that a named pipe cannot hang the run before it is refused below. In a
  // held directory the name itself is opened: a link put there since is no source; nor in a
  // tree walk, which follows no link at all. A name below a held directory (an own-words file
  // that a korva.cfg names from its directory) is opened from it.
  AtPath at = LocateBelow(path);
  bool own_name = at.held || !FollowsLinks();
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (own_name ? O_NOFOLLOW : 0);
  int fd = ::openat(at.dir, at.name.c_str(), flags);
  KORVA_STEP("open");
  if (fd < 0) {
    SetPending(PathCode(errno, path, false));
    return nullptr;
  }
  auto file = std::make_unique<FdFile>(fd);
  // DOS opens only files as texts: a directory, pipe or device (which might never end) is
  // refused here. On a regular file O_NONBLOCK changes nothing, so it may stay.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    SetPending(kAccessDenied);
    return nullptr;
  }
  file->KeepStamp(StampFromStat(info));
  return file;
}

std::unique_ptr<FileHandle> RealDiskInterface::CreateExclusive(const std::string& path) {
  // Every file this program creates exclusively is a temporary one until it is renamed, so
  // each is noted for the clean-up before it exists.
  AtPath at = Locate(path);
  int dir_fd = Temps().Add(path, RegistryDir(at));
  bool noted = dir_fd != -1;
  int fd = noted ? ::openat(dir_fd, BaseName(path).c_str(), kCreateFlags, 0600) : -1;
  KORVA_STEP("create");
  if (fd < 0) {
    int err = noted ? errno : (errno == 0 ? EMFILE : errno);
    Temps().Remove(path);
    SetPending(PathCode(err, path, true));
    return nullptr;
  }
  return std::make_unique<FdFile>(fd);
}

void RealDiskInterface::Erase(const std::string& path) {
  AtPath at = Locate(path);
  int result = ::unlinkat(at.dir, at.name.c_str(), 0);
  KORVA_STEP("erase");
  if (result != 0) return SetPending(PathCode(errno, path, true));
  Temps().Remove(path);
}

void RealDiskInterface::Rename(const std::string& from, const std::string& to) {
  int err = RenameNoReplace(Locate(from), Locate(to));
  KORVA_STEP("rename");
  if (err == 0) return Temps().Remove(from);
  bool dir_missing = DirectoryPartMissing(from) || DirectoryPartMissing(to);
  SetPending(err == ENOENT && dir_missing ? kPathNotFound : DosCodeFromErrno(err, true));
}

}  // namespace korva
