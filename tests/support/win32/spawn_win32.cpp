// Starting the real program on Windows, as the POSIX tests fork and exec it.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <map>

#include "platform/win32/wide_text.h"
#include "support/korva_run.h"
#include "support/win32/wide_or_fail.h"

namespace korva::test {

namespace {

// One word of a command line as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& word) {
  // A backslash is special to the parser just before a quote, so runs are counted and written once
  // the next character is known. In a\"b the run of 1 before the quote becomes 2 * 1 + 1 = 3
  // backslashes, then the quote; in a\b it stays 1.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The processes started and not yet waited for: an id alone could be reused once it ended.
std::map<pid_t, HANDLE>& Started() {
  static std::map<pid_t, HANDLE> started;
  return started;
}

}  // namespace

pid_t SpawnKorva(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& out_path) {
  std::wstring binary = WideOrFail(KORVA_BINARY);
  std::wstring command = Quoted(binary);
  for (const std::string& arg : args) command += L" " + Quoted(WideOrFail(arg));
  // The file handle must be inheritable, and CreateProcessW must be told to inherit (its TRUE
  // below); without either the child could not write to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = ::CreateFileW(WideOrFail(out_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create " << out_path;
    return -1;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  // Both streams use one handle and so one file position: neither overwrites the other.
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessW(binary.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, WideOrFail(dir).c_str(), &startup, &process);
  ::CloseHandle(out);
  if (!started) {
    ADD_FAILURE() << "cannot start " << KORVA_BINARY << ": error " << ::GetLastError();
    return -1;
  }
  ::CloseHandle(process.hThread);
  // The process handle stays open here until WaitForExit takes it out and closes it.
  Started()[static_cast<pid_t>(process.dwProcessId)] = process.hProcess;
  return static_cast<pid_t>(process.dwProcessId);
}

int WaitForExit(pid_t pid, double seconds) {
  auto found = Started().find(pid);
  if (found == Started().end()) return -1;
  HANDLE process = found->second;
  // Taken out before the wait, so a second call for the same id returns -1.
  Started().erase(found);
  DWORD status = 0;
  // The limit is in milliseconds: 0.5 seconds gives 500. TerminateProcess merely starts the end,
  // hence the second wait, and a timeout returns -1, not the 1 given to it.
  if (::WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    ADD_FAILURE() << "the program did not end within " << seconds << " seconds";
    status = static_cast<DWORD>(-1);
  } else if (!::GetExitCodeProcess(process, &status)) {
    status = static_cast<DWORD>(-1);
  }
  ::CloseHandle(process);
  return static_cast<int>(status);
}

}  // namespace korva::test
