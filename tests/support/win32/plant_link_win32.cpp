#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/temp_registry.h"
#include "platform/win32/wide_text.h"
#include "support/win32/plant_link.h"

namespace korva::test {

namespace {

// The path on the host below Wine (from Wine's own kernel32), or "" when there is none.
std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  std::wstring wide;
  if (to_unix == nullptr || !WideFromUtf8(path, &wide)) return "";
  char* unix_path = to_unix(wide.c_str());
  if (unix_path == nullptr) return "";
  std::string result = unix_path;
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return result;
}

// Whether the entry `path` exists, the entry itself (a link that leads nowhere counts).
bool EntryExists(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

// Runs the host program `program` (in /bin) with `args` under Wine, which starts host programs
// as it starts its own, and waits until `path` exists, or with `gone` until it does not;
// false when that takes too long. (Wine neither waits for a host program nor gives its exit
// status: the file itself tells.)
bool RunHostProgram(const std::string& program, const std::string& args, const std::string& path,
                    bool gone) {
  constexpr int kWaitMilliseconds = 10000;
  std::wstring command, wide_program, wide_path;
  if (!WideFromUtf8("Z:\\bin\\" + program, &wide_program) ||
      !WideFromUtf8("Z:\\bin\\" + program + " " + args, &command) ||
      !WideFromUtf8(path, &wide_path))
    return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(wide_program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  for (int waited = 0; waited < kWaitMilliseconds; ++waited) {
    if (EntryExists(wide_path) != gone) return true;
    ::Sleep(1);
  }
  return false;
}

// `path` as the host below Wine spells it, quoted for its programs; "" when there is none.
std::string HostWord(const std::string& path) {
  std::string dir = UnixPath(DirName(path));
  return dir.empty() ? "" : "\"" + dir + "/" + BaseName(path) + "\"";
}

// A junction: an empty directory whose reparse data names the target.
bool Junction(const std::wstring& target, const std::wstring& link) {
  std::wstring substitute = L"\\??\\" + target;
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // REPARSE_DATA_BUFFER for a mount point: tag, sizes, then the substitute name and an empty
  // print name, each ending in a zero.
  struct MountPoint {
    DWORD tag;
    WORD data_length, reserved, substitute_offset, substitute_length, print_offset, print_length;
  };
  WORD names = static_cast<WORD>((substitute.size() + 2) * sizeof(wchar_t));
  std::vector<char> buffer(sizeof(MountPoint) + names, 0);
  auto* point = reinterpret_cast<MountPoint*>(buffer.data());
  point->tag = IO_REPARSE_TAG_MOUNT_POINT;
  point->substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  point->print_offset = point->substitute_length + sizeof(wchar_t);
  point->data_length = static_cast<WORD>(8 + names);
  std::memcpy(buffer.data() + sizeof(MountPoint), substitute.data(), point->substitute_length);
  DWORD returned = 0;
  BOOL made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  ::CloseHandle(handle);
  if (!made) ::RemoveDirectoryW(link.c_str());
  return made;
}

}  // namespace

bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}

bool PlantLink(const std::string& target, const std::string& link, bool directory) {
  // Wine's CreateSymbolicLinkW claims success and makes nothing.
  if (UnderWine())
    return RunHostProgram("ln", "-s " + HostWord(target) + " " + HostWord(link), link, false);
  std::wstring wide_target, wide_link;
  if (!WideFromUtf8(target, &wide_target) || !WideFromUtf8(link, &wide_link)) return false;
  if (directory) return Junction(wide_target, wide_link);
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  return ::CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), kUnprivileged) &&
         ::GetFileAttributesW(wide_link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveLink(const std::string& link, bool directory) {
  // Wine's RemoveDirectoryW removes the directory a host link leads to, not the link.
  if (UnderWine()) return RunHostProgram("rm", HostWord(link), link, true);
  std::wstring wide;
  if (!WideFromUtf8(link, &wide)) return false;
  return directory ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str());
}

}  // namespace korva::test
