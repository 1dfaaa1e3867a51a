// Files on Windows, through the wide-character API so that every name the host allows works.
#include <windows.h>

#include <vector>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/step_hook.h"
#include "platform/win32/handle_file.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/read_only.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

std::unique_ptr<FileHandle> RealDiskInterface::OpenRead(const std::string& path) {
  EntryPath at;
  if (!Locate(path, &at)) return nullptr;
  // In a held directory the name itself is opened, relative to the directory: a link put
  // there since is no source; nor in a tree walk, which follows no link at all (one is
  // refused below as no file).
  bool own_name = at.dir != nullptr || !FollowsLinks();
  HANDLE handle;
  DWORD error = OpenEntry(at, GENERIC_READ, kShareAll, kOpenExisting,
                          kFileOnly | kSequential | (own_name ? kEntryItself : 0), &handle);
  if (error != 0) {
    SetPending(DosCodeFromWin32(error, false));
    return nullptr;
  }
  // Positioned: its further readers (ReadAgain) share the open file's position.
  auto file = std::make_unique<HandleFile>(handle, true);
  // DOS opens only files as texts: a pipe or device ("CON", "NUL"), which might never end,
  // is refused here. (A directory cannot be opened this way at all.)
  if ((own_name && IsReparsePoint(handle)) || ::GetFileType(handle) != FILE_TYPE_DISK) {
    SetPending(kAccessDenied);
    return nullptr;
  }
  return file;
}

std::unique_ptr<FileHandle> RealDiskInterface::CreateExclusive(const std::string& path) {
  EntryPath at;
  if (!Locate(path, &at)) return nullptr;
  // Every file this program creates exclusively is a temporary one until it is renamed, so
  // each is noted for the clean-up before it exists.
  if (Temps().Add(InBase(path)) < 0) {
    SetPending(kPathNotFound);
    return nullptr;
  }
  // An exclusive create fails for any existing name, a symbolic link included, so nothing
  // planted under the name can redirect the output. Readable too: what the run writes there
  // is read back through this handle (ReadAgain), never through the name.
  HANDLE handle;
  DWORD error = OpenEntry(at, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          kCreateNew, kFileOnly, &handle);
  if (error != 0) {
    Temps().Remove(InBase(path));
    SetPending(DosCodeFromWin32(error, true));
    return nullptr;
  }
  return std::make_unique<HandleFile>(handle);
}

void RealDiskInterface::Erase(const std::string& path) {
  EntryPath at;
  if (!Locate(path, &at)) return;
  // The entry itself goes: a link is erased, never what it leads to.
  DWORD error = EvenIfReadOnly(at, [&] {
    HANDLE handle;
    DWORD failed =
        OpenEntry(at, DELETE, kShareAll, kOpenExisting, kFileOnly | kEntryItself, &handle);
    if (failed != 0) return failed;
    failed = EraseOpenFile(handle);
    ::CloseHandle(handle);
    return failed;
  });
  if (error != 0) return SetPending(DosCodeFromWin32(error, true));
  Temps().Remove(InBase(path));
}

void RealDiskInterface::Rename(const std::string& from, const std::string& to) {
  std::vector<DirectoryHold> holds;
  EntryPath at_from, at_to;
  if (!LocateMove(from, to, &holds, &at_from, &at_to)) return;
  // Without replacing, an existing target makes the rename fail, as on DOS.
  if (DWORD error = MoveEntry(at_from, at_to, false))
    return SetPending(DosCodeFromWin32(error, true));
  Temps().Remove(InBase(from));
}

// Windows files have no permission bits; what the owner set is the read-only attribute, set
// on the open handle (SetFileInformationByHandle), so no name is looked up again.
bool RealDiskInterface::CopyPermissions(FileHandle& from, FileHandle& to) {
  auto* source = dynamic_cast<HandleFile*>(&from);
  auto* target = dynamic_cast<HandleFile*>(&to);
  if (source == nullptr || target == nullptr) return false;
  return GiveAttributes(source->handle(), target->handle());
}

bool RealDiskInterface::Locate(const std::string& path, EntryPath* at) {
  std::string name = BaseName(path);
  // "." and ".." are no names inside a directory for the native calls.
  bool proper = !name.empty() && name != "." && name != "..";
  intptr_t held = HeldHandle(path);
  // A task's plain name lies in the task's own directory.
  if (held == -1 && base_ != -1 && path == name) held = base_;
  bool relative = held != -1 && proper;
  at->dir = relative ? reinterpret_cast<HANDLE>(held) : nullptr;
  return WidePath(*this, relative ? name : InBase(path), &at->name);
}

std::string RealDiskInterface::InBase(const std::string& path) const {
  bool absolute = HasDrivePrefix(path) || path.starts_with('/') || path.starts_with('\\');
  return base_ == -1 || path.empty() || absolute ? path : base_path_ + path;
}

std::unique_ptr<DiskInterface> RealDiskInterface::ForTask(intptr_t dir) {
  HANDLE process = ::GetCurrentProcess(), handle;
  if (dir == -1) {
    if (OpenEntry({nullptr, L"."}, kDirectoryAccess, kDirectoryShare, kOpenExisting, kDirectoryOnly,
                  &handle) != 0)
      return nullptr;
  } else if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(dir), process, &handle, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  // Its path serves the calls that take whole paths; no one renames the directory while it
  // is open, nor any directory above a tree's that the walk holds.
  std::wstring path = PathOfOpenFile(handle);
  if (path.empty()) {
    ::CloseHandle(handle);
    return nullptr;
  }
  if (!path.ends_with(L'\\')) path += L'\\';
  auto task = std::make_unique<RealDiskInterface>();
  task->shared_temps_ = &Temps();
  task->base_ = reinterpret_cast<intptr_t>(handle);
  task->base_path_ = Utf8FromWide(path);
  task->FollowLinks(FollowsLinks());
  return task;
}

RealDiskInterface::~RealDiskInterface() {
  for (const auto& [dir, held] : held_) ::CloseHandle(reinterpret_cast<HANDLE>(held.handle));
  if (base_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(base_));
}

bool RealDiskInterface::LocateMove(const std::string& from, const std::string& to,
                                   std::vector<DirectoryHold>* holds, EntryPath* at_from,
                                   EntryPath* at_to) {
  // Each name is taken in the directory that was there when the move began (the plan of a
  // run holds them from its start).
  for (const std::string* path : {&from, &to}) {
    uint16_t code = 0;
    holds->emplace_back(*this, DirName(*path), &code);
    if (code != 0) {
      SetPending(code);
      return false;
    }
  }
  return Locate(from, at_from) && Locate(to, at_to);
}

// The directory is held open without FILE_SHARE_DELETE, so that no one can rename it or put a
// junction in its place meanwhile, and every name in it is opened relative to this handle.
// A task's own directory is held already.
uint16_t RealDiskInterface::HoldDirectory(const std::string& dir) {
  Held& held = held_[dir];
  if (held.count == 0) {
    HANDLE handle = INVALID_HANDLE_VALUE, process = ::GetCurrentProcess();
    DWORD error = 0;
    if (base_ != -1 && dir == ".") {
      if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(base_), process, &handle, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
        error = ::GetLastError();
    } else {
      std::wstring wide;
      if (!WidePath(*this, InBase(dir), &wide)) {
        held_.erase(dir);
        return IoResultOr(kPathNotFound);
      }
      handle =
          ::CreateFileW(wide.c_str(), kDirectoryAccess, kDirectoryShare, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle == INVALID_HANDLE_VALUE) error = ::GetLastError();
    }
    KORVA_STEP("hold");
    if (error != 0) {
      held_.erase(dir);
      return DirectoryCodeFromWin32(error);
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
