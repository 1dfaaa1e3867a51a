/*
 * Opens, renames, links, erases and identifies files, working through handles once a file is open.
 * OpenEntry picks its way by `at.dir`: CreateFileW for a whole path, NtCreateFile for a name
 * inside an open directory. Native statuses pass through Win32Error, so callers see Win32 codes
 * with 0 for success. MoveEntry joins the pieces: it opens the entry, names it anew through the
 * handle and closes it.
 */
#include "platform/win32/nt_files.h"

#include <winternl.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/step_hook.h"

namespace korva {

namespace {

constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
// FILE_INFORMATION_CLASS values that winternl.h leaves out; FileRenameInformation's layout
// (root directory and name) serves for both.
constexpr auto kLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);
constexpr auto kDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);

DWORD Win32Error(NTSTATUS status) {
  if (status == 0) return 0;
  // Both ways of opening must report a directory alike, so this status is not left to the general
  // conversion.
  if (status == kFileIsADirectory) return ERROR_ACCESS_DENIED;
  return ::RtlNtStatusToDosError(status);
}

// Rewrites the native options as CreateFileW flags. kDirectoryOnly sets none here, so a plain file
// opens as well; CheckReplaceable therefore reads the attributes of the handle it gets.
DWORD OpenByPath(const EntryPath& at, ACCESS_MASK access, DWORD share, ULONG disposition,
                 ULONG options, HANDLE* handle) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (options & kEntryItself) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  if (options & kSequential) flags |= FILE_FLAG_SEQUENTIAL_SCAN;
  // Without backup semantics CreateFileW opens no directory.
  if (!(options & kFileOnly)) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  DWORD creation = disposition == kCreateNew ? CREATE_NEW : OPEN_EXISTING;
  *handle = ::CreateFileW(at.name.c_str(), access, share, nullptr, creation, flags, nullptr);
  return *handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
}

DWORD OpenRelative(const EntryPath& at, ACCESS_MASK access, DWORD share, ULONG disposition,
                   ULONG options, HANDLE* handle) {
  UNICODE_STRING name;
  name.Buffer = const_cast<wchar_t*>(at.name.data());
  // The length counts bytes, without a terminator: five characters give 10. A USHORT has room for
  // 32767 characters at most.
  name.Length = static_cast<USHORT>(at.name.size() * sizeof(wchar_t));
  name.MaximumLength = name.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, at.dir, nullptr);
  IO_STATUS_BLOCK status_block;
  // SYNCHRONIZE and the synchronous option go together; without them ReadFile and WriteFile could
  // not do without an OVERLAPPED. An empty name opens `at.dir` itself again, which is how
  // CheckReplaceable asks for other rights on it.
  NTSTATUS status = ::NtCreateFile(handle, access | SYNCHRONIZE, &attributes, &status_block,
                                   nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status != 0) *handle = INVALID_HANDLE_VALUE;
  return Win32Error(status);
}

// The path the open `handle` has now, "\\?\" form; empty when the host cannot tell.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::wstring();
    // The length returned leaves out the terminator when the path fits, but counts it when the
    // buffer is too small: 300 characters against 260 give 301, then 300 on the second pass. The
    // path may grow between calls, hence the loop.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

}  // namespace

DWORD OpenEntry(const EntryPath& at, ACCESS_MASK access, DWORD share, ULONG disposition,
                ULONG options, HANDLE* handle) {
  DWORD error = at.dir == nullptr ? OpenByPath(at, access, share, disposition, options, handle)
                                  : OpenRelative(at, access, share, disposition, options, handle);
  KORVA_STEP(disposition == kCreateNew ? "create" : "open");
  return error;
}

DWORD NameOpenFile(HANDLE file, const EntryPath& to, bool replace, bool link) {
  size_t bytes = to.name.size() * sizeof(wchar_t);
  // The structure already ends in a one-character array, so its size plus the name's bytes is
  // enough; the name needs no terminator.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = to.dir;
  info->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->FileName, to.name.data(), bytes);
  IO_STATUS_BLOCK status_block;
  NTSTATUS status =
      ::NtSetInformationFile(file, &status_block, info, static_cast<ULONG>(buffer.size()),
                             link ? kLinkInformation : FileRenameInformation);
  KORVA_STEP(link ? "link" : "rename");
  return Win32Error(status);
}

DWORD MoveEntry(const EntryPath& from, const EntryPath& to, bool replace) {
  HANDLE handle;
  DWORD error = OpenEntry(from, DELETE | FILE_READ_ATTRIBUTES, kShareAll, kOpenExisting,
                          kEntryItself, &handle);
  if (error != 0) return error;
  error = NameOpenFile(handle, to, replace, false);
  ::CloseHandle(handle);
  return error;
}

DWORD EraseOpenFile(HANDLE file) {
  BOOLEAN erase = TRUE;
  IO_STATUS_BLOCK status_block;
  // This only marks the file: its name goes when the handles to it are closed, so the caller must
  // still close `file`.
  NTSTATUS status =
      ::NtSetInformationFile(file, &status_block, &erase, sizeof erase, kDispositionInformation);
  KORVA_STEP("erase");
  return Win32Error(status);
}

std::wstring PathOfOpenFile(HANDLE handle) {
  // As the user would write it: without "\\?\" ("\\?\UNC\" becomes "\\").
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\", kLocal = L"\\\\?\\";
  std::wstring path = FinalPath(handle);
  // Tested before kLocal, which is its beginning: "\\?\UNC\srv\pub\a" becomes "\\srv\pub\a", where
  // the other order would leave "UNC\srv\pub\a".
  if (path.starts_with(kUnc)) return L"\\\\" + path.substr(kUnc.size());
  if (path.starts_with(kLocal)) return path.substr(kLocal.size());
  return path;
}

bool IdentityOf(HANDLE handle, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  FILE_INTERNAL_INFORMATION index;
  IO_STATUS_BLOCK status_block;
  NTSTATUS status = ::NtQueryInformationFile(handle, &status_block, &index, sizeof index,
                                             FileInternalInformation);
  // The native call reports by its return value alone, so the error is stored by hand for callers
  // that read GetLastError. `stamp` is untouched on failure; on success its size, time and link
  // count stay as they were.
  if (status != 0) {
    ::SetLastError(Win32Error(status));
    return false;
  }
  stamp->valid = true;
  stamp->device = info.dwVolumeSerialNumber;
  stamp->inode = static_cast<uint64_t>(index.IndexNumber.QuadPart);
  return true;
}

bool IsReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace korva
