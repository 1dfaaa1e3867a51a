// The run's temporary files on Windows. A console control handler runs on a thread of its own
// (no signal handler), so a list under a lock serves; a name is kept whole and absolute, since
// the current directory may change before the clean-up.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/temp_registry.h"
#include "platform/win32/wide_text.h"

namespace korva {

namespace {

struct Noted {
  std::string given;   // as the caller spelled it
  std::wstring whole;  // absolute, as it was when noted
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// The notes of every registry, by registry: its fixed POSIX slots stay unused here.
std::map<const TempRegistry*, std::vector<Noted>>& Notes() {
  static std::map<const TempRegistry*, std::vector<Noted>> notes;
  return notes;
}

std::wstring WholePath(const std::wstring& path) {
  std::wstring whole(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    if (length == 0) return path;
    if (length < whole.size()) {
      whole.resize(length);
      return whole;
    }
    whole.resize(length);
  }
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string& path) {
  auto it = std::find_if(path.rbegin(), path.rend(), IsSeparator);
  return it == path.rend() ? std::string::npos : path.size() - 1 - (it - path.rbegin());
}

}  // namespace

TempRegistry::~TempRegistry() {
  std::lock_guard<std::mutex> held(RegistryLock());
  Notes().erase(this);
}

int TempRegistry::Add(const std::string& path, int) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return -1;
  std::lock_guard<std::mutex> held(RegistryLock());
  Notes()[this].push_back({path, WholePath(wide)});
  return 0;
}

void TempRegistry::Remove(const std::string& path) {
  std::lock_guard<std::mutex> held(RegistryLock());
  std::vector<Noted>& notes = Notes()[this];
  auto it = std::find_if(notes.begin(), notes.end(),
                         [&](const Noted& noted) { return noted.given == path; });
  if (it != notes.end()) notes.erase(it);
}

void TempRegistry::EraseAll(bool) {
  std::lock_guard<std::mutex> held(RegistryLock());
  for (const Noted& noted : Notes()[this]) ::DeleteFileW(noted.whole.c_str());
  Notes().erase(this);
}

std::string BaseName(const std::string& path) {
  size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string DirName(const std::string& path) {
  size_t separator = LastSeparator(path);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace korva
