// What a new file gets of the old one, set on its open descriptor: no name is looked up, so
// nothing put under a name meanwhile can receive it.
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/posix/fd_file.h"
#include "platform/step_hook.h"

namespace korva {

namespace {

constexpr mode_t kPrivilegeBits = S_ISUID | S_ISGID;

// Every attribute that can be read is offered; those this user may not set (a trusted. or
// security. one, say) stay behind, as a copy by hand would leave them.
void CopyExtendedAttributes(int from, int to) {
#if defined(__linux__)
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::string(&names[at]).size()) + 1) {
    const char* name = &names[at];
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length));
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0);
    KORVA_STEP("fsetxattr");
  }
#else
  (void)from;  // other hosts name these calls differently; the mode still carries over
  (void)to;
#endif
}

// True when `to` ends up with the owner and group of `info`.
bool KeepOwner(const struct stat& info, int to) {
  struct stat now;
  if (::fstat(to, &now) == 0 && now.st_uid == info.st_uid && now.st_gid == info.st_gid) return true;
  bool kept = ::fchown(to, info.st_uid, info.st_gid) == 0;
  KORVA_STEP("fchown");
  if (kept) return true;
  ::fchown(to, static_cast<uid_t>(-1), info.st_gid);  // the group alone, if it may
  KORVA_STEP("fchown");
  return false;
}

}  // namespace

bool GiveWhatItGrants(int from, int to) {
  struct stat info;
  if (::fstat(from, &info) != 0) return false;
  bool owner_kept = KeepOwner(info, to);
  CopyExtendedAttributes(from, to);
  // A file must never gain a privilege its owner did not grant: setuid and setgid bits only
  // go with the owner and group they were set for.
  mode_t mode = info.st_mode & 07777;
  if (!owner_kept) mode &= ~kPrivilegeBits;
  bool mode_set = ::fchmod(to, mode) == 0;
  KORVA_STEP("fchmod");
  // A file system without modes (FAT, say) gives every file the same: nothing is lost then.
  struct stat now;
  if (!mode_set && ::fstat(to, &now) == 0) mode_set = (now.st_mode & 07777) == mode;
  return owner_kept && mode_set;
}

bool RealDiskInterface::CopyPermissions(FileHandle& from, FileHandle& to) {
  auto* source = dynamic_cast<FdFile*>(&from);
  auto* target = dynamic_cast<FdFile*>(&to);
  if (source == nullptr || target == nullptr || source->fd() < 0 || target->fd() < 0) return false;
  return GiveWhatItGrants(source->fd(), target->fd());
}

}  // namespace korva
