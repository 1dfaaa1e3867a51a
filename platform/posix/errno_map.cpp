#include <cerrno>
#include <utility>

#include "common/error_codes.h"
#include "platform/disk_interface.h"

namespace korva {

namespace {

// errno values with a fixed DOS code; EIO depends on the direction and is handled apart.
// ENFILE and EDQUOT are the system-wide and quota forms of EMFILE and ENOSPC.
constexpr std::pair<int, uint16_t> kErrnoCodes[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},      {EISDIR, kAccessDenied},     {EEXIST, kAccessDenied},
    {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles}, {EROFS, kWriteProtected},
    {ENOSPC, kDiskWriteError},   {EFBIG, kDiskWriteError},    {EDQUOT, kDiskWriteError},
};

}  // namespace

uint16_t DosCodeFromErrno(int err, bool writing) {
  if (err == EIO) return writing ? kDiskWriteError : kDiskReadError;
  for (const auto& [value, code] : kErrnoCodes) {
    if (value == err) return code;
  }
  return kAccessDenied;
}

}  // namespace korva
