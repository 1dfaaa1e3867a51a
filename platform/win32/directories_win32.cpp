// Drives, current directories and the directory search on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

namespace {

bool DriveExists(char letter) {
  int index = (letter | 0x20) - 'a';
  return (::GetLogicalDrives() >> index) & 1;
}

// The current directory in UTF-16, or empty with the error in GetLastError.
std::wstring CurrentDirWide() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size needed, its terminating zero included
  }
}

// DOS keeps a current directory per drive, so that "D:" and "D:prog" mean the place last
// visited there. Windows reads them from the variables "=D:" (as its C run time and command
// shell keep them); the current one is noted before and after every change.
void NoteDriveDirectory() {
  std::wstring current = CurrentDirWide();
  if (current.size() < 2 || current[1] != L':') return;
  wchar_t variable[] = L"=?:";
  variable[1] = static_cast<wchar_t>(current[0] & ~0x20);
  ::SetEnvironmentVariableW(variable, current.c_str());
}

int64_t SizeOf(DWORD high, DWORD low) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

}  // namespace

std::string RealDiskInterface::GetCurrentDir() {
  std::wstring current = CurrentDirWide();
  if (current.empty()) SetPending(DirectoryCodeFromWin32(::GetLastError()));
  return Utf8FromWide(current);
}

void RealDiskInterface::ChangeDir(const std::string& dir) {
  if (dir.empty()) return;
  if (HasDrivePrefix(dir) && !DriveExists(dir[0])) {
    SetPending(kInvalidDrive);
    return;
  }
  std::wstring wide;
  if (!WidePath(*this, dir, &wide)) return;
  NoteDriveDirectory();
  // Windows reads "D:" and "D:prog" from the drive's current directory, as DOS does.
  if (!::SetCurrentDirectoryW(wide.c_str())) {
    SetPending(DirectoryCodeFromWin32(::GetLastError()));
    return;
  }
  NoteDriveDirectory();
}

int16_t RealDiskInterface::FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) {
  entries->clear();
  uint16_t code = SearchDirectory(L".", [&](const WIN32_FIND_DATAW& found) {
    std::string name = Utf8FromWide(found.cFileName);
    if (!WildcardMatch(pattern, name)) return;
    bool is_dir = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A reparse point is a symbolic link or junction, as the walk of a tree tells them.
    bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    // A directory is no file to format (devices do not show up in a directory search).
    entries->push_back(
        {name, is_dir ? 0 : SizeOf(found.nFileSizeHigh, found.nFileSizeLow), !is_dir, link});
  });
  if (code != 0) return static_cast<int16_t>(code);
  if (entries->empty()) return kNoMoreFiles;
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

// One look at the entry instead of reading the whole directory: a run over n files stays O(n).
int64_t RealDiskInterface::EntrySize(const std::string& name) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!WideFromUtf8(name, &wide) ||
      !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  return SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
}

}  // namespace korva
