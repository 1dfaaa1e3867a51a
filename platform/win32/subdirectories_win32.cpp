#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/error_codes.h"
#include "platform/directory_tree.h"
#include "platform/step_hook.h"
#include "platform/subdirectories.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

namespace {

// Directory listings are read in pieces of this size.
constexpr size_t kListingBytes = 64 * 1024;

// Dotted directories are private (".git", ".cache").
bool Walkable(const std::wstring& name) {
  return !name.starts_with(L'.');
}

// Junctions and directory links are reparse points: like symbolic links on POSIX hosts,
// they are not walked (only named), so no tree is formatted twice or outside itself.
bool IsDirectoryLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Reads the real subdirectories of the open directory `handle`, with their identities from
// the listing itself, and the links to directories (marked as links), in byte order; 0 or
// the DOS code of the failure.
uint16_t ListOpenDirectory(HANDLE handle, std::vector<TreeDirectory>* found) {
  FileStamp self;
  if (!IdentityOf(handle, &self)) return DosCodeFromWin32(::GetLastError(), false);
  std::vector<char> buffer(kListingBytes);
  for (auto kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(handle, kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size()))) {
      DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) break;
      return DosCodeFromWin32(error, false);
    }
    for (size_t at = 0;;) {
      const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      std::wstring name(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
      DWORD attributes = entry.FileAttributes;
      if (!Walkable(name) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // no directory of the tree
      } else if (IsDirectoryLink(attributes)) {
        found->push_back({Utf8FromWide(name), 0, 0, 0, 0, true});
      } else {
        found->push_back(
            {Utf8FromWide(name), 0, 0, self.device, static_cast<uint64_t>(entry.FileId.QuadPart)});
      }
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
  std::sort(found->begin(), found->end(),
            [](const TreeDirectory& a, const TreeDirectory& b) { return a.name < b.name; });
  return 0;
}

// Opens the directory `at` to walk it; 0 or the Win32 error.
DWORD OpenDirectory(const EntryPath& at, HANDLE* handle) {
  return OpenEntry(at, kDirectoryAccess, kDirectoryShare, kOpenExisting,
                   kDirectoryOnly | kEntryItself, handle);
}

HANDLE AsHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  EntryPath at;
  if (!WideFromUtf8(dir, &at.name)) return kPathNotFound;
  HANDLE handle;
  if (DWORD error = OpenDirectory(at, &handle)) return DirectoryCodeFromWin32(error);
  std::vector<TreeDirectory> found;
  uint16_t code = ListOpenDirectory(handle, &found);
  ::CloseHandle(handle);
  for (TreeDirectory& entry : found)
    if (!entry.link) names->push_back(std::move(entry.name));
  return code;
}

// Windows opens no ".." relative to a handle: the held directory's ancestors stay open
// (held as it is), and a step up takes the parent's handle back.
DirectoryTree::~DirectoryTree() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
  for (intptr_t above : above_) ::CloseHandle(AsHandle(above));
}

uint16_t DirectoryTree::Open() {
  HANDLE handle;
  if (DWORD error = OpenDirectory({nullptr, L"."}, &handle)) return DosCodeFromWin32(error, false);
  FileStamp self;
  if (!IdentityOf(handle, &self)) {
    DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    return DosCodeFromWin32(error, false);
  }
  dirs_.assign(1, TreeDirectory{"", 0, 0, self.device, self.inode});
  handle_ = reinterpret_cast<intptr_t>(handle);
  held_ = 0;
  return 0;
}

uint16_t DirectoryTree::HeldChildren(std::vector<TreeDirectory>* children) {
  uint16_t code = ListOpenDirectory(AsHandle(handle_), children);
  KORVA_STEP("list");
  return code;
}

uint16_t DirectoryTree::Step(size_t to) {
  if (to == dirs_[held_].parent) {
    ::CloseHandle(AsHandle(handle_));
    handle_ = above_.back();
    above_.pop_back();
    held_ = to;
    return 0;
  }
  const TreeDirectory& target = dirs_[to];
  // A child by its name, relative to the held directory, never through a reparse point.
  EntryPath at{AsHandle(handle_), {}};
  if (!WideFromUtf8(target.name, &at.name)) return kPathNotFound;
  HANDLE handle;
  if (DWORD error = OpenDirectory(at, &handle)) return DirectoryCodeFromWin32(error);
  // Swapped or moved since the listing (a junction or link put there): no directory of the
  // tree. A host that follows a link all the same gives the identity of its target here.
  FileStamp now;
  if (IsReparsePoint(handle) || !IdentityOf(handle, &now) || now.device != target.device ||
      now.inode != target.inode) {
    ::CloseHandle(handle);
    return kPathNotFound;
  }
  above_.push_back(handle_);
  handle_ = reinterpret_cast<intptr_t>(handle);
  held_ = to;
  return 0;
}

uint16_t DirectoryTree::EnterHeld() {
  // Windows makes a directory current by its path only: the held directory's own path, which
  // no one can change while it and its ancestors are held, and then a check that the
  // current directory is the held one.
  std::wstring path = PathOfOpenFile(AsHandle(handle_));
  if (path.empty()) return DosCodeFromWin32(::GetLastError(), false);
  if (!::SetCurrentDirectoryW(path.c_str())) return DirectoryCodeFromWin32(::GetLastError());
  HANDLE current;
  if (DWORD error = OpenDirectory({nullptr, L"."}, &current)) return DirectoryCodeFromWin32(error);
  FileStamp now;
  bool same = IdentityOf(current, &now) && now.device == dirs_[held_].device &&
              now.inode == dirs_[held_].inode;
  ::CloseHandle(current);
  return same ? 0 : kPathNotFound;
}

}  // namespace korva
