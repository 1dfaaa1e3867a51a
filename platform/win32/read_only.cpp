#include "platform/win32/read_only.h"

namespace korva {

DWORD EvenIfReadOnly(const std::wstring& path, const std::function<BOOL()>& step) {
  if (step()) return 0;
  DWORD error = ::GetLastError();
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_READONLY) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return error;
  if (!::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return error;
  if (step()) return 0;
  ::SetFileAttributesW(path.c_str(), attributes);
  return error;
}

}  // namespace korva
