/*
 * Lists a directory through one search handle, passing entries to the callback as they are found
 * and turning Windows errors into DOS codes.
 */
#include "platform/win32/directory_search.h"

#include <string_view>

#include "platform/win32/win32_error_map.h"

namespace korva {

uint16_t SearchDirectory(const std::wstring& dir,
                         const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
  std::wstring pattern = dir + L"\\*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return 0;
    return DirectoryCodeFromWin32(error);
  }
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") visit(found);
  } while (::FindNextFileW(search, &found));
  // FindNextFileW also returns false on a failure, so the error tells the end apart; it is taken
  // before FindClose can replace it.
  DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : DosCodeFromWin32(error, false);
}

}  // namespace korva
