#include <windows.h>

#include <algorithm>

#include "common/error_codes.h"
#include "platform/directory_tree.h"
#include "platform/subdirectories.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

// Junctions and directory links are reparse points: like symbolic links on POSIX hosts,
// they are not walked, so no tree is formatted twice or outside itself.
uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  std::wstring wide;
  if (!WideFromUtf8(dir, &wide)) return kPathNotFound;
  uint16_t code = SearchDirectory(wide, [&](const WIN32_FIND_DATAW& found) {
    DWORD attributes = found.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return;
    std::string name = Utf8FromWide(found.cFileName);
    if (!name.starts_with('.')) names->push_back(name);  // dotted ones are private
  });
  if (code != 0) return code;
  std::sort(names->begin(), names->end());
  return 0;
}

// Windows walks the tree by paths from the root: the listing already leaves out every
// reparse point, and a directory is entered by its full path.
DirectoryTree::~DirectoryTree() = default;

uint16_t DirectoryTree::Open() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return DosCodeFromWin32(::GetLastError(), false);
    bool fits = length < buffer.size();
    buffer.resize(length);
    if (fits) break;
  }
  root_ = Utf8FromWide(buffer);
  dirs_.assign(1, TreeDirectory{});
  held_ = 0;
  return 0;
}

uint16_t DirectoryTree::HeldChildren(std::vector<TreeDirectory>* children) {
  std::vector<std::string> names;
  std::string path = PathOf(held_);
  if (uint16_t code = ListSubdirectories(path.empty() ? root_ : root_ + "/" + path, &names))
    return code;
  for (std::string& name : names) children->push_back(TreeDirectory{std::move(name)});
  return 0;
}

uint16_t DirectoryTree::Step(size_t to) {
  held_ = to;
  return 0;
}

uint16_t DirectoryTree::EnterHeld() {
  std::string path = PathOf(held_);
  std::wstring wide;
  if (!WideFromUtf8(path.empty() ? root_ : root_ + "\\" + path, &wide)) return kPathNotFound;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (::SetCurrentDirectoryW(wide.c_str())) return 0;
  DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? kPathNotFound : DosCodeFromWin32(error, false);
}

}  // namespace korva
