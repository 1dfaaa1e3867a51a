// Putting a formatted text in its place on Windows: the backup link or copy, the one-step
// replacement, the in-place rewrite of a file with several names, and the clean-up on Ctrl-C.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chunk_size.h"
#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/step_hook.h"
#include "platform/temp_name.h"
#include "platform/win32/handle_file.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/read_only.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error_map.h"

namespace korva {

namespace {

constexpr DWORD kChunk = kChunkSize;
// Names tried for a backup link before the run gives up on one; see CreateTemporary.
constexpr int kLinkAttempts = 64;

// Held by a step that must not stop half-way; the Ctrl-C handler waits for it.
std::mutex& StepLock() {
  static std::mutex lock;
  return lock;
}

// Copies all bytes of `from` (from its start) to `to`; returns 0 or a Win32 error.
DWORD CopyBytes(HANDLE from, HANDLE to) {
  char buffer[kChunk];
  for (uint64_t at = 0;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(from, buffer, sizeof buffer, &got, &where)) {
      DWORD error = ::GetLastError();
      return error == ERROR_HANDLE_EOF ? 0 : error;
    }
    if (got == 0) return 0;
    for (DWORD put = 0; put < got;) {
      DWORD n = 0;
      if (!::WriteFile(to, buffer + put, got - put, &n, nullptr)) return ::GetLastError();
      if (n == 0) return ERROR_DISK_FULL;
      put += n;
    }
    at += got;
  }
}

// Failures of CreateHardLinkW that only say this file system cannot link the file.
bool CannotLink(DWORD error) {
  return error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_NOT_SUPPORTED || error == ERROR_TOO_MANY_LINKS ||
         error == ERROR_FILE_NOT_FOUND || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The identity of the file `at` leads to, or with `own` of the entry itself (a symbolic link
// gives its own); not valid (the error in `*error`) when it cannot be read. A directory
// opens too.
FileStamp IdentityOf(const EntryPath& at, bool own, DWORD* error) {
  HANDLE handle;
  *error = OpenEntry(at, FILE_READ_ATTRIBUTES, kShareAll, kOpenExisting, own ? kEntryItself : 0,
                     &handle);
  if (*error != 0) return {};
  BY_HANDLE_FILE_INFORMATION info;
  FileStamp stamp;
  if (::GetFileInformationByHandle(handle, &info))
    stamp = StampFromInformation(info);
  else
    *error = ::GetLastError();
  ::CloseHandle(handle);
  return stamp;
}

// Whether the open `handle` is the file `expected` describes (device and inode), not a link;
// `*attributes` (where wanted) gets its attributes.
bool IsExpectedFile(HANDLE handle, const FileStamp& expected, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION now;
  if (!::GetFileInformationByHandle(handle, &now)) return false;
  if (attributes != nullptr) *attributes = now.dwFileAttributes;
  FileStamp stamp = StampFromInformation(now);
  return (now.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         stamp.inode == expected.inode && stamp.device == expected.device;
}

// Gives the very file open as `file` the further name `to` (a hard link), never replacing;
// 0 or the Win32 error. The link needs the right to write the file's attributes: the open
// file is opened again with it, by no name.
DWORD LinkOpenFile(HANDLE file, const EntryPath& to) {
  HANDLE linker = ::ReOpenFile(file, FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, kShareAll, 0);
  if (linker == INVALID_HANDLE_VALUE) return ERROR_NOT_SUPPORTED;  // then a copy serves
  DWORD error = NameOpenFile(linker, to, false, true);
  ::CloseHandle(linker);
  return error;
}

// What the Ctrl-C handler needs, set once before it is installed.
TempRegistry* signal_temps = nullptr;
std::string signal_message;
DWORD signal_handle = STD_OUTPUT_HANDLE;
UINT signal_status = 2;

BOOL WINAPI EraseAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  StepLock().lock();  // never released: the process ends here
  if (signal_temps != nullptr) signal_temps->EraseAll();
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(signal_handle), signal_message.data(),
              static_cast<DWORD>(signal_message.size()), &written, nullptr);
  ::ExitProcess(signal_status);
}

}  // namespace

void RealDiskInterface::SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                                 bool may_link) {
  auto* file = dynamic_cast<HandleFile*>(&source);
  if (file == nullptr || file->handle() == INVALID_HANDLE_VALUE) return SetPending(kAccessDenied);
  // The name is made in the directory held now, relative to its handle.
  uint16_t code = 0;
  DirectoryHold hold(*this, DirName(dir + "x"), &code);
  if (code != 0) return SetPending(code);
  DWORD error = 0;
  for (int attempt = 0; may_link && attempt < kLinkAttempts; ++attempt) {
    *to = dir + MakeTempName();
    EntryPath at;
    if (!Locate(*to, &at)) return;
    // Noted first, so that the clean-up knows of every link that exists.
    if (Temps().Add(InBase(*to)) < 0) return SetPending(kPathNotFound);
    // The very file that is open gets the name, not whatever its old name leads to by now.
    error = LinkOpenFile(file->handle(), at);
    if (error == 0) return;
    Temps().Remove(InBase(*to));
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  if (may_link && !CannotLink(error)) return SetPending(DosCodeFromWin32(error, true));
  std::unique_ptr<FileHandle> copy = CreateTemporary(dir, to);
  if (copy == nullptr) return;
  HANDLE out = static_cast<HandleFile&>(*copy).handle();
  error = CopyBytes(file->handle(), out);
  KORVA_STEP("copy");
  // The copy stays a temporary file until the caller renames it; it keeps the read-only mark.
  if (error == 0) GiveAttributes(file->handle(), out);
  uint16_t closed = copy->Close();
  if (error != 0 || closed != 0) {
    Erase(*to);
    IoResult();
    return SetPending(error != 0 ? DosCodeFromWin32(error, true) : closed);
  }
}

void RealDiskInterface::Replace(const std::string& from, const std::string& to) {
  std::vector<DirectoryHold> holds;
  EntryPath at_from, at_to;
  if (!LocateMove(from, to, &holds, &at_from, &at_to)) return;
  // The file itself is renamed through its handle, opened without following a reparse point
  // (and refused when it is one, or a directory): nothing put under its name meanwhile takes
  // the other's place.
  DWORD error = EvenIfReadOnly(at_to, [&] {
    HANDLE handle;
    DWORD failed = OpenEntry(at_from, DELETE | FILE_READ_ATTRIBUTES, kShareAll, kOpenExisting,
                             kFileOnly | kEntryItself, &handle);
    if (failed != 0) return failed;
    failed =
        IsReparsePoint(handle) ? ERROR_ACCESS_DENIED : NameOpenFile(handle, at_to, true, false);
    ::CloseHandle(handle);
    return failed;
  });
  if (error != 0) return SetPending(DosCodeFromWin32(error, true));
  // Two names of one file may be left as they are by the move (another run may have linked
  // the same old text to the backup name first): then `from` goes now.
  DWORD ignored;
  FileStamp moved = IdentityOf(at_from, true, &ignored), target = IdentityOf(at_to, true, &ignored);
  if (moved.valid && target.valid && moved.device == target.device && moved.inode == target.inode)
    Erase(from);
  IoResult();
  Temps().Remove(InBase(from));
}

// The bytes come from the name `from` opened again (not followed): `from_file` is a reader
// only where the host gives ReadAgain, which these handles do not.
bool RealDiskInterface::Overwrite(const std::string& from, FileHandle*, const std::string& to,
                                  const FileStamp& expected) {
  EntryPath at_from, at_to;
  if (!Locate(from, &at_from) || !Locate(to, &at_to)) return true;
  // Neither name is followed through a reparse point (a symbolic link or junction put there).
  HANDLE in, marks;
  DWORD error = OpenEntry(at_from, GENERIC_READ, kShareAll, kOpenExisting,
                          kFileOnly | kSequential | kEntryItself, &in);
  if (error != 0) {
    SetPending(DosCodeFromWin32(error, false));
    return true;
  }
  // The target is first opened for its attributes alone, which its read-only mark allows:
  // the mark refuses every write, even an administrator's, so it is cleared through this
  // handle for the rewrite and put back after it. (Wine lets its root user write a read-only
  // file: there the refusal is never met, only the mark's return shows.)
  error = OpenEntry(at_to, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, kOpenExisting,
                    kFileOnly | kEntryItself, &marks);
  if (error != 0) {
    ::CloseHandle(in);
    SetPending(DosCodeFromWin32(error, true));
    return true;
  }
  DWORD attributes = 0;
  HANDLE out = INVALID_HANDLE_VALUE;
  bool same = IsExpectedFile(marks, expected, &attributes);
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (same) {
    // Other names of the file see each byte as it is written, and the mark must come back,
    // so the rewrite runs whole.
    std::lock_guard<std::mutex> held(StepLock());
    if (read_only && !SetReadOnlyMark(marks, attributes, false)) error = ::GetLastError();
    if (error == 0)
      error =
          OpenEntry(at_to, GENERIC_WRITE, kShareAll, kOpenExisting, kFileOnly | kEntryItself, &out);
    // Opened by its name again: it must still be the file whose mark was cleared.
    same = error != 0 || IsExpectedFile(out, expected, nullptr);
    if (error == 0 && same) {
      error = CopyBytes(in, out);
      KORVA_STEP("copy");
      if (error == 0 && !::SetEndOfFile(out)) error = ::GetLastError();
    }
    if (out != INVALID_HANDLE_VALUE && !::CloseHandle(out) && error == 0) error = ::GetLastError();
    if (read_only && !SetReadOnlyMark(marks, attributes & ~FILE_ATTRIBUTE_READONLY, true) &&
        error == 0)
      error = ::GetLastError();
  }
  ::CloseHandle(marks);
  ::CloseHandle(in);
  if (error != 0) SetPending(DosCodeFromWin32(error, true));
  return same;
}

FileStamp RealDiskInterface::StampOf(const std::string& path) {
  EntryPath at;
  if (!Locate(path, &at)) return {};
  DWORD error = 0;
  FileStamp stamp = IdentityOf(at, at.dir != nullptr, &error);
  if (!stamp.valid) SetPending(DosCodeFromWin32(error, false));
  return stamp;
}

std::string RealDiskInterface::FileBehind(const std::string& path) {
  std::wstring wide;
  if (!FollowsLinks() || !WideFromUtf8(InBase(path), &wide)) return path;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return path;
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetPending(DosCodeFromWin32(::GetLastError(), false));  // a link that leads nowhere
    return path;
  }
  std::wstring target = PathOfOpenFile(handle);
  ::CloseHandle(handle);
  return target.empty() ? path : Utf8FromWide(target);
}

// Windows has no sticky directories, and a read-only file is formatted (it keeps the mark).
// What can stop the install is looked at where the install meets it: each directory through
// the handle the plan holds (by its path where none is held), each name relative to it and
// never through a link. A directory that takes no new file, a backup name longer than the
// volume allows, or a directory under the backup name stops it; what cannot be looked at is
// left for the install to meet. (Wine run by root grants every right asked for, and follows a
// host's symbolic link even for an entry opened as itself.)
uint16_t RealDiskInterface::CheckReplaceable(const std::string& path, const std::string& backup) {
  EntryPath file, old;
  if (!Locate(path, &file) || !Locate(backup, &old)) return IoResultOr(kPathNotFound);
  for (const auto& [at, name] : {std::pair{&file, &path}, std::pair{&old, &backup}}) {
    EntryPath dir_at{at->dir, {}};
    if (at->dir == nullptr && !WidePath(*this, InBase(DirName(*name)), &dir_at.name))
      return IoResultOr(kPathNotFound);
    HANDLE dir;
    DWORD error = OpenEntry(dir_at, FILE_ADD_FILE | FILE_READ_ATTRIBUTES, kShareAll, kOpenExisting,
                            kDirectoryOnly, &dir);
    if (error == ERROR_ACCESS_DENIED) return kAccessDenied;
    if (error != 0) return at->dir != nullptr ? 0 : DirectoryCodeFromWin32(error);
    BY_HANDLE_FILE_INFORMATION info;
    bool is_dir = !::GetFileInformationByHandle(dir, &info) ||
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    DWORD longest = 0;
    if (!::GetVolumeInformationByHandleW(dir, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0))
      longest = 0;
    ::CloseHandle(dir);
    if (!is_dir) return kPathNotFound;
    std::wstring base;
    if (at == &old && WideFromUtf8(BaseName(*name), &base) && longest > 0 && base.size() > longest)
      return DosCodeFromWin32(ERROR_FILENAME_EXCED_RANGE, true);
  }
  // A directory under the backup name takes no file in its place.
  HANDLE entry;
  if (OpenEntry(old, FILE_READ_ATTRIBUTES, kShareAll, kOpenExisting, kEntryItself, &entry) == 0) {
    BY_HANDLE_FILE_INFORMATION info;
    bool is_dir = ::GetFileInformationByHandle(entry, &info) &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(entry);
    if (is_dir) return kAccessDenied;
  }
  return 0;
}

std::string RealDiskInterface::ScratchDir() {
  std::wstring dir(MAX_PATH + 1, L'\0');
  dir.resize(::GetTempPathW(static_cast<DWORD>(dir.size()), dir.data()));
  if (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();  // a root keeps its "\"
  return dir.empty() ? "." : Utf8FromWide(dir);
}

void RealDiskInterface::EraseTemporaries() {
  // A task's files are the run's: its clean-up erases them.
  if (shared_temps_ == nullptr) temps_.EraseAll();
}

// Ctrl-C, Ctrl-Break and closing the console window stand for SIGINT, SIGTERM and SIGHUP.
void RealDiskInterface::EraseTemporariesOnSignals(const std::string& message, int console_fd,
                                                  int status) {
  signal_message = message;
  signal_handle = console_fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  signal_status = static_cast<UINT>(status);
  signal_temps = &temps_;
  ::SetConsoleCtrlHandler(EraseAndEnd, TRUE);
}

}  // namespace korva
