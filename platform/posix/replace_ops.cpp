// Putting a formatted text in its place: the backup copy, the one-step replacement, the
// in-place rewrite of a file with several names, and what the run checks before.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/path_code.h"

namespace korva {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Copies all bytes of `from` (from its start) to `to`; returns 0 or an errno value.
int CopyBytes(int from, int to) {
  char buffer[kChunk];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(from, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t put = 0; put < got;) {
      ssize_t n = ::write(to, buffer + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : ENOSPC;
      put += n;
    }
    at += got;
  }
}

// Failures of link(2) that only say this host or file system cannot link the file.
bool CannotLink(int err) {
  return err == EXDEV || err == EPERM || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP ||
         err == ENOENT || err == ENOSYS;
}

// Links the very file open as `fd`, not whatever its name leads to by now.
int LinkOpenFile(int fd, const std::string& to) {
  char proc_path[64];
  snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Blocks the signals that end a run while a step must not stop half-way.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// What the signal handler needs, set once before it is installed.
TempRegistry* signal_temps = nullptr;
char signal_message[256];
size_t signal_message_size = 0;
int signal_fd = 1;
int signal_status = 2;

void EraseAndEnd(int) {
  if (signal_temps != nullptr) signal_temps->EraseAll(true);
  ssize_t ignored = ::write(signal_fd, signal_message, signal_message_size);
  (void)ignored;
  ::_exit(signal_status);
}

}  // namespace

void RealDiskInterface::SaveCopy(FileHandle& source, const std::string& to, bool may_link) {
  auto* file = dynamic_cast<FdFile*>(&source);
  if (file == nullptr || file->fd() < 0) return SetPending(kAccessDenied);
  // Runs on one file take turns from here to their last step: the lock lasts while the source
  // stays open. Another run's backup name can then never come to lead to a file this run
  // rewrites in place (it would get the new text), nor this run's to one that run rewrites.
  while (::flock(file->fd(), LOCK_EX) != 0 && errno == EINTR) {
  }
  if (may_link) {
    // Noted first, so that the clean-up knows of every link that exists.
    if (temps_.Add(to) == -1) return SetPending(kTooManyOpenFiles);
    int err = LinkOpenFile(file->fd(), to);
    if (err == 0) return;
    temps_.Remove(to);
    if (!CannotLink(err)) return SetPending(PathCode(err, to, true));
  }
  std::unique_ptr<FileHandle> copy = CreateExclusive(to);
  if (copy == nullptr) return;
  int err = CopyBytes(file->fd(), static_cast<FdFile&>(*copy).fd());
  if (err == 0) err = copy->Close() == 0 ? 0 : EIO;
  if (err != 0) {
    Erase(to);
    IoResult();
    return SetPending(DosCodeFromErrno(err, true));
  }
  // The copy stays a temporary file until the caller renames it.
  struct stat info;
  if (::fstat(file->fd(), &info) == 0) ::chmod(to.c_str(), info.st_mode & 0777);
}

void RealDiskInterface::Replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return SetPending(PathCode(errno, to, true));
  // Two names of one file are left as they are by rename (another run may have linked the
  // same old text to the backup name first): then `from` goes now.
  struct stat moved, target;
  if (::lstat(from.c_str(), &moved) == 0 && ::lstat(to.c_str(), &target) == 0 &&
      moved.st_dev == target.st_dev && moved.st_ino == target.st_ino)
    ::unlink(from.c_str());
  temps_.Remove(from);
}

void RealDiskInterface::Overwrite(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return SetPending(PathCode(errno, from, false));
  int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return SetPending(PathCode(errno, to, true));
  }
  int err;
  {
    // Other names of the file see each byte as it is written, so the rewrite runs whole.
    SignalsHeld held;
    err = CopyBytes(in, out);
    struct stat info;
    if (err == 0 && ::fstat(in, &info) == 0 && ::ftruncate(out, info.st_size) != 0) err = errno;
    if (::close(out) != 0 && err == 0) err = errno;
  }
  ::close(in);
  if (err != 0) SetPending(DosCodeFromErrno(err, true));
}

FileStamp RealDiskInterface::StampOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    SetPending(PathCode(errno, path, false));
    return {};
  }
  return StampFromStat(info);
}

std::string RealDiskInterface::FileBehind(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    SetPending(PathCode(errno, path, false));
    return path;
  }
  std::string target = resolved;
  std::free(resolved);
  return target;
}

uint16_t RealDiskInterface::CheckReplaceable(const std::string& path) {
  std::string dir = DirName(path);
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return DosCodeFromErrno(errno, true);
  // In a sticky directory only the owners of the file or the directory (or root) replace it.
  struct stat dir_info, file_info;
  if (::stat(dir.c_str(), &dir_info) != 0 || (dir_info.st_mode & S_ISVTX) == 0) return 0;
  uid_t me = ::geteuid();
  if (me == 0 || me == dir_info.st_uid) return 0;
  if (::stat(path.c_str(), &file_info) != 0 || me == file_info.st_uid) return 0;
  return kAccessDenied;
}

std::string RealDiskInterface::ScratchDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

void RealDiskInterface::EraseTemporaries() {
  temps_.EraseAll();
}

void RealDiskInterface::EraseTemporariesOnSignals(const std::string& message, int console_fd,
                                                  int status) {
  signal_message_size = std::min(message.size(), sizeof signal_message);
  std::memcpy(signal_message, message.data(), signal_message_size);
  signal_fd = console_fd;
  signal_status = status;
  signal_temps = &temps_;
  struct sigaction action {};
  action.sa_handler = EraseAndEnd;
  sigfillset(&action.sa_mask);  // one handler at a time, undisturbed
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace korva
