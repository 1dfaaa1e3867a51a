#include "platform/disk_interface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/error_codes.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/path_code.h"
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
int RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0)
    return 0;
  // Kernels or file systems without the flag fall back to checking first.
  if (errno != ENOSYS && errno != EINVAL) return errno;
#endif
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

uint16_t PathCode(int err, const std::string& host_path, bool writing) {
  if (err == ENOENT && DirectoryPartMissing(host_path)) return kPathNotFound;
  return DosCodeFromErrno(err, writing);
}

std::unique_ptr<FileHandle> RealDiskInterface::OpenRead(const std::string& path) {
  // Non-blocking, so that a named pipe cannot hang the run before it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
  int dir_fd = temps_.Add(path);
  bool noted = dir_fd != -1;
  int fd = noted ? ::openat(dir_fd, BaseName(path).c_str(), kCreateFlags, 0600) : -1;
  if (fd < 0) {
    int err = noted ? errno : (errno == 0 ? EMFILE : errno);
    temps_.Remove(path);
    SetPending(PathCode(err, path, true));
    return nullptr;
  }
  return std::make_unique<FdFile>(fd);
}

void RealDiskInterface::Erase(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return SetPending(PathCode(errno, path, true));
  temps_.Remove(path);
}

void RealDiskInterface::Rename(const std::string& from, const std::string& to) {
  int err = RenameNoReplace(from, to);
  if (err == 0) return temps_.Remove(from);
  bool dir_missing = DirectoryPartMissing(from) || DirectoryPartMissing(to);
  SetPending(err == ENOENT && dir_missing ? kPathNotFound : DosCodeFromErrno(err, true));
}

}  // namespace korva
