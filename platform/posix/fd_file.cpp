/*
 * Carries out a file handle's reads and writes on a POSIX descriptor and turns errno failures into
 * DOS codes. Close sets the descriptor to -1, which the destructor, ReadAgain, StartWriteBack and
 * Stamp check before they touch it. ReadAgain gives a second reader with a position and a lifetime
 * of its own.
 */
#include "platform/posix/fd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error_codes.h"

namespace korva {

FdFile::~FdFile() {
  if (fd_ >= 0) ::close(fd_);
}

long FdFile::Read(char* buf, size_t n) {
  for (;;) {
    // A duplicate shares its file position with the original, so a plain read through it would
    // move the place where the original writes next.
    ssize_t got = positioned_ ? ::pread(fd_, buf, n, offset_) : ::read(fd_, buf, n);
    if (got >= 0) {
      offset_ += got;
      return static_cast<long>(got);
    }
    if (errno != EINTR) return -static_cast<long>(DosCodeFromErrno(errno, false));
  }
}

std::unique_ptr<FileHandle> FdFile::ReadAgain() {
  if (fd_ < 0) return nullptr;
  int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  // Its stamp is the file as it is now: a file this run still writes grows meanwhile.
  return std::make_unique<FdFile>(copy, true);
}

void FdFile::StartWriteBack() {
#if defined(__linux__)
  // Length 0 reaches to the end of the file; this starts the writing without waiting, and a
  // failure is ignored.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

uint16_t FdFile::Write(const char* buf, size_t n) {
  // One call may take only a part: if 6 of 10 bytes go out, the next round writes 4 from buf + 6.
  while (n > 0) {
    ssize_t put = ::write(fd_, buf, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return DosCodeFromErrno(errno, true);
    }
    if (put == 0) return kDiskWriteError;  // no progress: the device takes nothing more
    buf += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

uint16_t FdFile::Close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_);
  // Cleared even after a failure, or the destructor would close a number that may by then belong
  // to another file.
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux; nothing is left to report.
  if (result != 0 && errno != EINTR) return DosCodeFromErrno(errno, true);
  return 0;
}

FileStamp FdFile::Stamp() {
  if (fd_ < 0) return {};
  if (stamp_.valid) return stamp_;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return {};
  return StampFromStat(info);
}

FileStamp StampFromStat(const struct stat& info) {
  FileStamp stamp;
  stamp.valid = true;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
#if defined(__APPLE__)
  const struct timespec& mtime = info.st_mtimespec;
#else
  const struct timespec& mtime = info.st_mtim;
#endif
  stamp.mtime_ns = static_cast<int64_t>(mtime.tv_sec) * 1000000000 + mtime.tv_nsec;
  stamp.links = static_cast<uint32_t>(info.st_nlink);
  return stamp;
}

}  // namespace korva
