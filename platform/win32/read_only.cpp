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
    DWORD wanted = read_only ? info.dwFileAttributes | FILE_ATTRIBUTE_READONLY
                             : info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    done = *had == read_only ||
           ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  // Closed before the step runs again: an open handle would stop a rename over the file.
  ::CloseHandle(handle);
  return done;
}

}  // namespace

DWORD EvenIfReadOnly(const EntryPath& at, const std::function<DWORD()>& step) {
  DWORD error = step();
  bool had = false;
  if (error != ERROR_ACCESS_DENIED || !SetReadOnly(at, false, &had) || !had) return error;
  if (step() == 0) return 0;
  SetReadOnly(at, true, &had);
  return error;
}

}  // namespace korva
