/*
 * Turns an owned Win32 handle into a reader or writer whose failures come back as DOS codes.
 * INVALID_HANDLE_VALUE in `handle_` means closed: Close sets it, and the destructor, ReadAgain and
 * Stamp test for it first. ReadAgain hands a duplicate to a second, positioned HandleFile, whose
 * `offset_` starts at 0 and grows with each successful Read. The free functions work on bare
 * handles, building stamps and carrying the read-only mark over.
 */
#include "platform/win32/handle_file.h"

#include <algorithm>

#include "common/error_codes.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

namespace {
// ReadFile and WriteFile count in 32 bits.
constexpr size_t kMaxTransfer = 1u << 30;
}  // namespace

HandleFile::~HandleFile() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

// A count above 0 is data, 0 the end of input, and a negative value a DOS code with its sign
// turned. The cap of 1u << 30 keeps the count positive in Windows' 32-bit long.
long HandleFile::Read(char* buf, size_t n) {
  DWORD got = 0;
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset_);
  where.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
  if (::ReadFile(handle_, buf, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got,
                 positioned_ ? &where : nullptr)) {
    offset_ += got;
    return static_cast<long>(got);
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  return -static_cast<long>(DosCodeFromWin32(error, false));
}

std::unique_ptr<FileHandle> HandleFile::ReadAgain() {
  HANDLE process = ::GetCurrentProcess(), copy;
  // The closed test must come first: INVALID_HANDLE_VALUE equals the pseudo handle of the current
  // process, which DuplicateHandle would accept.
  if (handle_ == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(process, handle_, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return std::make_unique<HandleFile>(copy, true);
}

uint16_t HandleFile::Write(const char* buf, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    if (!::WriteFile(handle_, buf, static_cast<DWORD>(std::min(n, kMaxTransfer)), &put, nullptr))
      return DosCodeFromWin32(::GetLastError(), true);
    if (put == 0) return kDiskWriteError;  // no progress: the device takes nothing more
    buf += put;
    n -= put;
  }
  return 0;
}

uint16_t HandleFile::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return 0;
  BOOL closed = ::CloseHandle(handle_);
  // Forgotten even when CloseHandle failed, so that the destructor does not close it again.
  handle_ = INVALID_HANDLE_VALUE;
  return closed ? 0 : DosCodeFromWin32(::GetLastError(), true);
}

FileStamp HandleFile::Stamp() {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle_ == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle_, &info)) return {};
  return StampFromInformation(info);
}

FileStamp StampFromInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  // The cast comes before the shift, since a 32-bit DWORD cannot be shifted by 32: high 1 and low
  // 5 give 4294967301.
  auto join = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
  // FILETIME counts 100 ns.
  constexpr int64_t kNanosecondsPerTick = 100;
  FileStamp stamp;
  stamp.valid = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = join(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = static_cast<int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow));
  stamp.mtime_ns = static_cast<int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                             info.ftLastWriteTime.dwLowDateTime)) *
                   kNanosecondsPerTick;
  stamp.links = info.nNumberOfLinks;
  return stamp;
}

bool GiveAttributes(HANDLE from, HANDLE to) {
  BY_HANDLE_FILE_INFORMATION source, target;
  if (!::GetFileInformationByHandle(from, &source) || !::GetFileInformationByHandle(to, &target))
    return false;
  // Only the read-only bit crosses over: target 0x20 and source 0x03 (read-only, hidden) give
  // 0x21.
  DWORD wanted = (target.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) |
                 (source.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  if (wanted == target.dwFileAttributes) return true;
  FILE_BASIC_INFO basic{};
  // Attributes of 0 would mean no change, so a target that had the read-only bit alone and loses
  // it gets NORMAL.
  basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  if (::SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic)) return true;
  // A handle opened for reading (a streamed text's file, opened again) may not set them: the
  // same file is opened again through it, by no name, with the right to.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  HANDLE again = ::ReOpenFile(to, FILE_WRITE_ATTRIBUTES, kShareAll, 0);
  if (again == INVALID_HANDLE_VALUE) return false;
  BOOL set = ::SetFileInformationByHandle(again, FileBasicInfo, &basic, sizeof basic);
  ::CloseHandle(again);
  return set != 0;
}

}  // namespace korva
