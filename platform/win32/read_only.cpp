#include "platform/win32/read_only.h"

namespace korva {

namespace {

// Gives the file `at` itself the read-only mark `read_only` (`*had` gets the mark it had);
// false when it cannot.
bool SetReadOnly(const EntryPath& at, bool read_only, bool* had) {
  HANDLE handle;
  if (OpenEntry(at, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, kOpenExisting,
                kEntryItself, &handle) != 0)
    return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool done = false;
  if (::GetFileInformationByHandle(handle, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *had = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    done = SetReadOnlyMark(handle, info.dwFileAttributes, read_only);
  }
  // Closed before the step runs again: an open handle would stop a rename over the file.
  ::CloseHandle(handle);
  return done;
}

}  // namespace

bool SetReadOnlyMark(HANDLE handle, DWORD attributes, bool read_only) {
  DWORD wanted =
      read_only ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
  if (wanted == attributes) return true;
  // Times left 0 stay as they are.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

DWORD EvenIfReadOnly(const EntryPath& at, const std::function<DWORD()>& step) {
  DWORD error = step();
  bool had = false;
  if (error != ERROR_ACCESS_DENIED || !SetReadOnly(at, false, &had) || !had) return error;
  if (step() == 0) return 0;
  SetReadOnly(at, true, &had);
  return error;
}

}  // namespace korva
