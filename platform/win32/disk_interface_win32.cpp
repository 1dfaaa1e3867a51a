// Files on Windows, through the wide-character API so that every name the host allows works.
#include <windows.h>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/win32/handle_file.h"
#include "platform/win32/read_only.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

namespace {

// Others may read, and even rename or erase, a file while it is open here, as they may on
// POSIX hosts; the run itself renames its files only after closing them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::unique_ptr<FileHandle> RealDiskInterface::OpenRead(const std::string& path) {
  std::wstring wide;
  if (!WidePath(*this, path, &wide)) return nullptr;
  // In a held directory the name itself is opened: a link put there since is no source; nor
  // in a tree walk, which follows no link at all (one is refused below as no file).
  bool own_name = HeldHandle(path) != -1 || !FollowsLinks();
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | (own_name ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetPending(DosCodeFromWin32(::GetLastError(), false));
    return nullptr;
  }
  auto file = std::make_unique<HandleFile>(handle);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (own_name &&
      (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
       (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    SetPending(kAccessDenied);
    return nullptr;
  }
  // DOS opens only files as texts: a pipe or device ("CON", "NUL"), which might never end,
  // is refused here. (A directory cannot be opened this way at all.)
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    SetPending(kAccessDenied);
    return nullptr;
  }
  return file;
}

std::unique_ptr<FileHandle> RealDiskInterface::CreateExclusive(const std::string& path) {
  std::wstring wide;
  if (!WidePath(*this, path, &wide)) return nullptr;
  // Every file this program creates exclusively is a temporary one until it is renamed, so
  // each is noted for the clean-up before it exists.
  if (temps_.Add(path) < 0) {
    SetPending(kPathNotFound);
    return nullptr;
  }
  // CREATE_NEW fails for any existing name, a symbolic link included, so nothing planted
  // under the name can redirect the output.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    temps_.Remove(path);
    SetPending(DosCodeFromWin32(::GetLastError(), true));
    return nullptr;
  }
  return std::make_unique<HandleFile>(handle);
}

void RealDiskInterface::Erase(const std::string& path) {
  std::wstring wide;
  if (!WidePath(*this, path, &wide)) return;
  DWORD error = EvenIfReadOnly(wide, [&] { return ::DeleteFileW(wide.c_str()); });
  if (error != 0) return SetPending(DosCodeFromWin32(error, true));
  temps_.Remove(path);
}

void RealDiskInterface::Rename(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!WidePath(*this, from, &wide_from) || !WidePath(*this, to, &wide_to)) return;
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the rename fail, as on DOS.
  if (!::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0))
    return SetPending(DosCodeFromWin32(::GetLastError(), true));
  temps_.Remove(from);
}

// Windows files have no permission bits; what the owner set is the read-only attribute, set
// on the open handle (SetFileInformationByHandle), so no name is looked up again.
bool RealDiskInterface::CopyPermissions(FileHandle& from, FileHandle& to) {
  auto* source = dynamic_cast<HandleFile*>(&from);
  auto* target = dynamic_cast<HandleFile*>(&to);
  if (source == nullptr || target == nullptr) return false;
  return GiveAttributes(source->handle(), target->handle());
}

}  // namespace korva

namespace korva {

// Windows has no *at calls for ordinary programs; instead the directory is held open without
// FILE_SHARE_DELETE, so that no one can rename it or put a junction in its place meanwhile.
uint16_t RealDiskInterface::HoldDirectory(const std::string& dir) {
  Held& held = held_[dir];
  if (held.count == 0) {
    std::wstring wide;
    if (!WidePath(*this, dir, &wide)) {
      held_.erase(dir);
      return IoResultOr(kPathNotFound);
    }
    HANDLE handle = ::CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      held_.erase(dir);
      return DirectoryCodeFromWin32(::GetLastError());
    }
    held.handle = reinterpret_cast<intptr_t>(handle);
  }
  ++held.count;
  return 0;
}

void RealDiskInterface::ReleaseDirectory(const std::string& dir) {
  auto it = held_.find(dir);
  if (it == held_.end() || --it->second.count > 0) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(it->second.handle));
  held_.erase(it);
}

}  // namespace korva
