#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/posix/path_code.h"

namespace korva {

namespace {

constexpr mode_t kPrivilegeBits = S_ISUID | S_ISGID;

// Every attribute that can be read is offered; those this user may not set (a trusted. or
// security. one, say) stay behind, as a copy by hand would leave them.
void CopyExtendedAttributes(const std::string& from, const std::string& to) {
#if defined(__linux__)
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::listxattr(from.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::string(&names[at]).size()) + 1) {
    const char* name = &names[at];
    ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length));
    length = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) ::setxattr(to.c_str(), name, value.data(), static_cast<size_t>(length), 0);
  }
#else
  (void)from;  // other hosts name these calls differently; the mode still carries over
  (void)to;
#endif
}

// True when `to` ends up with the owner and group of `info`.
bool KeepOwner(const struct stat& info, const std::string& to) {
  if (::chown(to.c_str(), info.st_uid, info.st_gid) == 0) return true;
  ::chown(to.c_str(), static_cast<uid_t>(-1), info.st_gid);  // the group alone, if it may
  return false;
}

}  // namespace

void RealDiskInterface::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat info;
  if (::stat(from.c_str(), &info) != 0) return SetPending(PathCode(errno, from, false));
  bool owner_kept = KeepOwner(info, to);
  CopyExtendedAttributes(from, to);
  // A file must never gain a privilege its owner did not grant: setuid and setgid bits only
  // go with the owner and group they were set for.
  mode_t mode = info.st_mode & 07777;
  if (!owner_kept) mode &= ~kPrivilegeBits;
  if (::chmod(to.c_str(), mode) != 0) SetPending(PathCode(errno, to, true));
}

}  // namespace korva
