// Names opened relative to a directory handle, as the POSIX *at calls open them relative to a
// descriptor: the native API (NtCreateFile, NtSetInformationFile) takes a root directory
// where the Win32 calls take whole paths only.
#pragma once

#include <windows.h>

#include <string>

#include "platform/disk_interface.h"

namespace korva {

// Where a step finds a name: in the open directory `dir` by its last name alone, or, with no
// directory (nullptr), by its whole Win32 path.
struct EntryPath {
  HANDLE dir = nullptr;
  std::wstring name;
};

// Native create dispositions and options (ntifs.h) that the host layer uses.
inline constexpr ULONG kOpenExisting = 1;            // FILE_OPEN
inline constexpr ULONG kCreateNew = 2;               // FILE_CREATE: fails for any existing name
inline constexpr ULONG kDirectoryOnly = 0x00000001;  // FILE_DIRECTORY_FILE
inline constexpr ULONG kSequential = 0x00000004;     // FILE_SEQUENTIAL_ONLY
inline constexpr ULONG kFileOnly = 0x00000040;       // FILE_NON_DIRECTORY_FILE
inline constexpr ULONG kEntryItself = 0x00200000;    // FILE_OPEN_REPARSE_POINT
// Others may read, and even rename or erase, a file while it is open here, as they may on
// POSIX hosts.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A directory is held with the right to list it and to open names in it, and without
// FILE_SHARE_DELETE: no one renames it, or puts a junction in its place, meanwhile.
inline constexpr ACCESS_MASK kDirectoryAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
inline constexpr DWORD kDirectoryShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens `at` with `access` (synchronous I/O, so ReadFile and WriteFile work on it), the
// sharing `share`, the disposition and the options above; a whole path goes through
// CreateFileW with the same meaning. Returns 0 with the handle in `*handle`, or the Win32
// error (a directory where a file is asked for is ERROR_ACCESS_DENIED, as CreateFileW says).
DWORD OpenEntry(const EntryPath& at, ACCESS_MASK access, DWORD share, ULONG disposition,
                ULONG options, HANDLE* handle);

// Gives the open `file` the name `to` (in `to.dir`, or, without one, a name in the file's own
// directory), replacing an entry there when `replace`: a rename, or with `link` a further
// name (a hard link) of the very file that is open. Returns 0 or the Win32 error.
DWORD NameOpenFile(HANDLE file, const EntryPath& to, bool replace, bool link);

// Moves the entry `from` itself (never what a link there leads to) to `to`, which must be in
// an open directory, replacing an entry there when `replace`; 0 or the Win32 error.
DWORD MoveEntry(const EntryPath& from, const EntryPath& to, bool replace);

// Erases the entry open as `file` (opened with DELETE); 0 or the Win32 error.
DWORD EraseOpenFile(HANDLE file);

// The path the open `handle` has now, as the user would write it (no "\\?\"); empty when the
// host cannot tell.
std::wstring PathOfOpenFile(HANDLE handle);

// The identity of the open `handle` as a directory listing gives it: the volume's serial
// number as `device` and the file's index number (FileInternalInformation, which a listing's
// FileId equals) as `inode`. False with the error in GetLastError.
bool IdentityOf(HANDLE handle, FileStamp* stamp);

// Whether the open `handle` is a reparse point (a symbolic link or a junction) itself; a
// handle whose attributes cannot be read counts as one.
bool IsReparsePoint(HANDLE handle);

}  // namespace korva
