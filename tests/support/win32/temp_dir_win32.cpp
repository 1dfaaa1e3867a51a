// The temporary directory of a test on Windows: under the user's temporary folder.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"
#include "support/win32/wide_or_fail.h"

namespace korva::test {

namespace fs = std::filesystem;

namespace {

// Goes through UTF-16 because Windows would read a narrow string in its own code page, not as
// UTF-8.
fs::path PathFromUtf8(const std::string& text) {
  return fs::path(WideOrFail(text));
}

std::string CurrentDirectory() {
  // Given enough room, the call returns the length without the final zero, and resize cuts the
  // buffer to it. A failure returns 0 and so gives "".
  std::wstring buffer(32768, L'\0');
  buffer.resize(::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()));
  return Utf8FromWide(buffer);
}

}  // namespace

TempDir::TempDir() {
  // One counter serves all objects of the process, and the process id keeps parallel test programs
  // apart: process 4120 makes korva-test-4120-0, then korva-test-4120-1.
  static std::atomic<unsigned> counter{0};
  std::wstring base(MAX_PATH + 1, L'\0');
  // The returned folder ends in a backslash, so the name is appended without one.
  base.resize(::GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
  // CreateDirectoryW fails on a name that exists, perhaps left by an earlier process with the same
  // id; the next attempt then takes the next number. After 100 failures path_ stays empty.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = base + L"korva-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++);
    if (::CreateDirectoryW(name.c_str(), nullptr)) {
      path_ = Utf8FromWide(name);
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary directory";
}

TempDir::~TempDir() {
  // Windows does not remove a directory that is current for a process, so this must come before
  // the removal.
  Leave();
  std::error_code ignored;
  // Read-only files would stop remove_all.
  for (const auto& entry : fs::recursive_directory_iterator(PathFromUtf8(path_), ignored))
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(PathFromUtf8(path_), ignored);
}

std::string TempDir::PathOf(const std::string& name) const {
  return path_ + "\\" + name;
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  // Binary mode matters here: text mode would write each "\n" as "\r\n" and turn "\r\n" into
  // "\r\r\n".
  std::ofstream out(PathFromUtf8(PathOf(name)), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << PathOf(name);
}

std::string TempDir::ReadFile(const std::string& name) const {
  std::ifstream in(PathFromUtf8(PathOf(name)), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << PathOf(name);
    return "";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& name) const {
  // The attributes are those of a link itself, so one that leads nowhere still counts.
  return ::GetFileAttributesW(WideOrFail(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TempDir::MakeDir(const std::string& name) const {
  if (!::CreateDirectoryW(WideOrFail(PathOf(name)).c_str(), nullptr))
    ADD_FAILURE() << "cannot mkdir " << name;
}

void TempDir::MakeSymlink(const std::string& target, const std::string& name) const {
  std::error_code error;
  fs::create_symlink(PathFromUtf8(target), PathFromUtf8(PathOf(name)), error);
  if (error) ADD_FAILURE() << "cannot link " << name;
}

// Windows has the read-only attribute where POSIX hosts have permission bits.
unsigned TempDir::Mode(const std::string& name) const {
  DWORD attributes = ::GetFileAttributesW(WideOrFail(PathOf(name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ADD_FAILURE() << "cannot stat " << name;
    return 0;
  }
  // Write bits stand for a missing read-only attribute, so a test can compare modes before and
  // after a run.
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

uint64_t TempDir::Inode(const std::string& name) const {
  // The reparse flag opens a link itself, not its target. Sharing all three kinds of access avoids
  // refusing others who read, write or delete the file meanwhile.
  HANDLE handle = ::CreateFileW(WideOrFail(PathOf(name)).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  bool read = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  // The index comes in two halves of 32 bits: high 1 and low 5 give 4294967296 + 5 = 4294967301.
  return read ? (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}

std::vector<std::string> TempDir::List(const std::string& sub) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(sub.empty() ? path_ : PathOf(sub))))
    names.push_back(Utf8FromWide(entry.path().filename().wstring()));
  // Sorting the UTF-8 names, not the wide ones, gives the byte order callers compare with.
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::Enter() {
  // Saved on the first Enter alone; a repeated one would otherwise save this directory as the
  // place to return to.
  if (saved_cwd_.empty()) saved_cwd_ = CurrentDirectory();
  if (!::SetCurrentDirectoryW(WideOrFail(path_).c_str())) ADD_FAILURE() << "cannot enter " << path_;
}

void TempDir::Leave() {
  if (saved_cwd_.empty()) return;
  if (!::SetCurrentDirectoryW(WideOrFail(saved_cwd_).c_str()))
    ADD_FAILURE() << "cannot return to " << saved_cwd_;
  // Cleared even after a failed return, so the destructor's Leave does not report it again and a
  // later Enter saves afresh.
  saved_cwd_.clear();
}

}  // namespace korva::test
