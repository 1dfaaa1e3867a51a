// Putting a formatted text in its place: the backup copy, the one-step replacement, the
// in-place rewrite of a file with several names, and what the run checks before.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/chunk_size.h"
#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/path_code.h"
#include "platform/step_hook.h"
#include "platform/temp_name.h"

namespace korva {

namespace {

constexpr size_t kChunk = kChunkSize;
// Names tried for a backup link before the run gives up on one; see CreateTemporary.
constexpr int kLinkAttempts = 64;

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
int LinkOpenFile(int fd, const AtPath& to) {
  int err = -1;  // not tried yet
#if defined(AT_EMPTY_PATH)
  // By the descriptor itself where the host lets this run (a kernel that allows it for a file
  // the run opened, or a privileged run), which spares the look-up of a path in /proc: one
  // refusal, and the run takes that path from then on.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    err = ::linkat(fd, "", to.dir, to.name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    if (err == ENOENT || err == EPERM) {
      by_descriptor = false;
      err = -1;
    }
  }
#endif
  if (err == -1) {
    char proc_path[64];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    err =
        ::linkat(AT_FDCWD, proc_path, to.dir, to.name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }
  KORVA_STEP("link");
  return err;
}

// What the signal handler needs, set once before it is installed.
TempRegistry* signal_temps = nullptr;
char signal_message[256];
size_t signal_message_size = 0;
int signal_fd = 1;
int signal_status = 2;

// Steps that must not stop half-way, on every thread, and whether a stop waits for them.
std::atomic<int> steps_held{0};
std::atomic<bool> stop_waits{false};
std::atomic<bool> ending{false};

// Erases the run's temporary files and ends it; async-signal-safe. Whoever comes second
// waits for the first to end the process.
void EndNow() {
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  if (signal_temps != nullptr) signal_temps->EraseAll(true);
  ssize_t ignored = ::write(signal_fd, signal_message, signal_message_size);
  (void)ignored;
  ::_exit(signal_status);
}

void EraseAndEnd(int) {
  stop_waits.store(true);
  // A step on another thread that must run whole ends the run once it is done.
  if (steps_held.load() > 0) return;
  EndNow();
}

// Holds off the signals that end a run while a step must not stop half-way: on this thread
// they wait, and one that another thread takes ends the run only after the step.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    steps_held.fetch_add(1);
    // A stop that came first ends the run before the step begins: here, or at the end of
    // the step that another thread holds.
    if (stop_waits.load()) {
      Leave();
      for (;;) ::pause();
    }
  }
  ~SignalsHeld() {
    Leave();
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  void Leave() {
    if (steps_held.fetch_sub(1) == 1 && stop_waits.load()) EndNow();
  }
  sigset_t old_;
};

// Runs on one file take turns from here to their last step: the lock lasts while the source
// stays open. Another run's backup name can then never come to lead to a file this run
// rewrites in place (it would get the new text), nor this run's to one that run rewrites.
void TakeTurn(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool RealDiskInterface::LinkAsNew(FileHandle& source, const std::string& name) {
  auto* file = dynamic_cast<FdFile*>(&source);
  if (file == nullptr || file->fd() < 0) return false;
  TakeTurn(file->fd());
  return LinkOpenFile(file->fd(), Locate(name)) == 0;
}

void RealDiskInterface::SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                                 bool may_link) {
  auto* file = dynamic_cast<FdFile*>(&source);
  if (file == nullptr || file->fd() < 0) return SetPending(kAccessDenied);
  TakeTurn(file->fd());
  int err = 0;
  for (int attempt = 0; may_link && attempt < kLinkAttempts; ++attempt) {
    *to = dir + MakeTempName();
    // Noted first, so that the clean-up knows of every link that exists.
    AtPath at = Locate(*to);
    if (Temps().Add(*to, RegistryDir(at)) == -1) return SetPending(kTooManyOpenFiles);
    err = LinkOpenFile(file->fd(), at);
    if (err == 0) return;
    Temps().Remove(*to);
    if (err != EEXIST) break;  // a name taken already: another one
  }
  if (may_link && !CannotLink(err)) return SetPending(PathCode(err, *to, true));
  std::unique_ptr<FileHandle> copy = CreateTemporary(dir, to);
  if (copy == nullptr) return;
  int out = static_cast<FdFile&>(*copy).fd();
  err = CopyBytes(file->fd(), out);
  KORVA_STEP("copy");
  // The copy stays a temporary file until the caller renames it; it gets what the old text
  // grants, set on its descriptor.
  if (err == 0) GiveWhatItGrants(file->fd(), out);
  if (err == 0) err = copy->Close() == 0 ? 0 : EIO;
  if (err != 0) {
    Erase(*to);
    IoResult();
    return SetPending(DosCodeFromErrno(err, true));
  }
}

void RealDiskInterface::Replace(const std::string& from, const std::string& to) {
  AtPath at_from = Locate(from), at_to = Locate(to);
  int result = ::renameat(at_from.dir, at_from.name.c_str(), at_to.dir, at_to.name.c_str());
  KORVA_STEP("rename");
  if (result != 0) return SetPending(PathCode(errno, to, true));
  // Two names of one file are left as they are by rename (another run may have linked the
  // same old text to the backup name first): then `from` goes now.
  struct stat moved, target;
  if (::fstatat(at_from.dir, at_from.name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
      ::fstatat(at_to.dir, at_to.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
      moved.st_dev == target.st_dev && moved.st_ino == target.st_ino) {
    ::unlinkat(at_from.dir, at_from.name.c_str(), 0);
    KORVA_STEP("erase");
  }
  Temps().Remove(from);
}

bool RealDiskInterface::Overwrite(const std::string& from, FileHandle* from_file,
                                  const std::string& to, const FileStamp& expected) {
  AtPath at_from = Locate(from), at_to = Locate(to);
  // The formatted text is read through the open file that wrote it, where there is one.
  auto* open_from = dynamic_cast<FdFile*>(from_file);
  int in;
  if (open_from != nullptr && open_from->fd() >= 0) {
    in = ::fcntl(open_from->fd(), F_DUPFD_CLOEXEC, 0);
  } else {
    in = ::openat(at_from.dir, at_from.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    KORVA_STEP("open");
  }
  if (in < 0) {
    SetPending(PathCode(errno, from, false));
    return true;
  }
  // Non-blocking, so that a pipe put under the name cannot hang the run before it is refused.
  int out = ::openat(at_to.dir, at_to.name.c_str(),
                     O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  KORVA_STEP("open");
  if (out < 0) {
    int err = errno;
    ::close(in);
    // A symbolic link under the name is no longer the file that was read.
    if (err == ELOOP) return false;
    SetPending(PathCode(err, to, true));
    return true;
  }
  struct stat now;
  if (::fstat(out, &now) != 0 || !S_ISREG(now.st_mode) ||
      static_cast<uint64_t>(now.st_dev) != expected.device ||
      static_cast<uint64_t>(now.st_ino) != expected.inode) {
    ::close(out);
    ::close(in);
    return false;
  }
  int err;
  {
    // Other names of the file see each byte as it is written, so the rewrite runs whole.
    SignalsHeld held;
    err = CopyBytes(in, out);
    KORVA_STEP("copy");
    struct stat info;
    if (err == 0 && ::fstat(in, &info) == 0 && ::ftruncate(out, info.st_size) != 0) err = errno;
    if (::close(out) != 0 && err == 0) err = errno;
  }
  ::close(in);
  if (err != 0) SetPending(DosCodeFromErrno(err, true));
  return true;
}

FileStamp RealDiskInterface::StampOf(const std::string& path) {
  AtPath at = Locate(path);
  struct stat info;
  int result = ::fstatat(at.dir, at.name.c_str(), &info, at.held ? AT_SYMLINK_NOFOLLOW : 0);
  KORVA_STEP("stat");
  if (result != 0) {
    // A held directory is there: only the name can be missing, and its path is not looked at.
    SetPending(at.held ? DosCodeFromErrno(errno, false) : PathCode(errno, path, false));
    return {};
  }
  return StampFromStat(info);
}

std::string RealDiskInterface::FileBehind(const std::string& path) {
  struct stat info;
  if (!FollowsLinks() || ::fstatat(Base(), path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(info.st_mode))
    return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    SetPending(PathCode(errno, path, false));
    return path;
  }
  std::string target = resolved;
  std::free(resolved);
  return target;
}

uint16_t RealDiskInterface::CheckReplaceable(const std::string& path, const std::string& backup) {
  AtPath file = Locate(path), old = Locate(backup);
  // A file this user may not write is not this user's to replace, whatever the directory
  // allows: its owner would lose it.
  if (::faccessat(file.dir, file.name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return DosCodeFromErrno(errno, true);
  // Both names mostly lie in one held directory: it is looked at once.
  const AtPath* looked_at = nullptr;
  long name_max = -1;
  struct stat dir_info;
  for (const AtPath* at : {&file, &old}) {
    std::string dir = at->held ? "." : DirName(at->name);
    int dir_fd = at->held ? at->dir : Base();
    if (looked_at == nullptr || !at->held || !looked_at->held || looked_at->dir != at->dir) {
      if (::faccessat(dir_fd, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return DosCodeFromErrno(errno, true);
      name_max = at->held ? ::fpathconf(at->dir, _PC_NAME_MAX) : -1;
      if (::fstatat(dir_fd, dir.c_str(), &dir_info, 0) != 0) return DosCodeFromErrno(errno, true);
      looked_at = at;
    }
    // The name must fit the directory (a long name's backup name may not).
    if (name_max > 0 && static_cast<long>(BaseName(at->name).size()) > name_max)
      return DosCodeFromErrno(ENAMETOOLONG, true);
    // In a sticky directory only the owners of the file or the directory (or root) replace it.
    struct stat info;
    bool exists = ::fstatat(at->dir, at->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists) continue;
    // A directory under the backup name takes no file in its place.
    if (at == &old && S_ISDIR(info.st_mode)) return DosCodeFromErrno(EISDIR, true);
    static const uid_t me = ::geteuid();  // the run never changes it
    if ((dir_info.st_mode & S_ISVTX) != 0 && me != 0 && me != dir_info.st_uid && me != info.st_uid)
      return kAccessDenied;
  }
  return 0;
}

std::string RealDiskInterface::ScratchDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

void RealDiskInterface::EraseTemporaries() {
  // A task's files are the run's: its clean-up erases them.
  if (shared_temps_ == nullptr) temps_.EraseAll();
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
  // A pipe whose reader left (--diff | head) and a file size limit (ulimit -f) are write
  // failures like a full disk: the write returns EPIPE or EFBIG, the run reports it, erases
  // its temporary files and ends with status 2, where the signals would kill it silently.
  for (int signal : {SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_IGN);
}

}  // namespace korva
