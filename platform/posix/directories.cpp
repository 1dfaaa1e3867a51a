#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/posix/long_paths.h"

namespace korva {

namespace {

// The entry as the search gives it; links are followed, so a link to a file is a file.
DirEntry EntryOf(int dir, const char* name) {
  struct stat info;
  bool seen = ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  bool link = seen && S_ISLNK(info.st_mode);
  // Only a link needs a second look, at what it leads to; one that leads nowhere still is an
  // entry, with nothing to measure.
  if ((!seen || link) && ::fstatat(dir, name, &info, 0) != 0) return {name, 0, false, link};
  if (S_ISDIR(info.st_mode)) return {name, 0, false, link};
  return {name, static_cast<int64_t>(info.st_size), S_ISREG(info.st_mode), link};
}

// Reads every matching entry of the open directory; returns 0 or an errno value.
int CollectEntries(DIR* dir, const std::string& pattern, std::vector<DirEntry>* entries) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno;
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    entries->push_back(EntryOf(AT_FDCWD, entry->d_name));
  }
}

}  // namespace

std::string RealDiskInterface::GetCurrentDir() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      SetPending(errno == ENOENT ? kPathNotFound : DosCodeFromErrno(errno, false));
      return std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

void RealDiskInterface::ChangeDir(const std::string& dir) {
  if (dir.empty()) return;
  // The host has no drives, so a drive letter can only name a drive that does not exist.
  if (HasDrivePrefix(dir)) {
    SetPending(kInvalidDrive);
    return;
  }
  std::string host = HostPath(dir);
  if (::chdir(host.c_str()) == 0) return;
  int err = errno;
  // Deep in a tree the path may be longer than one call takes: then it is walked.
  if (err == ENAMETOOLONG) {
    int fd = OpenDirectory(host);
    err = fd < 0 ? errno : ::fchdir(fd) == 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    if (err == 0) return;
  }
  // The name is meant as a directory, so a missing one is "path not found".
  SetPending(err == ENOENT ? kPathNotFound : DosCodeFromErrno(err, false));
}

int16_t RealDiskInterface::FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) {
  entries->clear();
  DIR* dir = ::opendir(".");
  if (dir == nullptr) {
    return static_cast<int16_t>(errno == ENOENT ? kPathNotFound : DosCodeFromErrno(errno, false));
  }
  int err = CollectEntries(dir, pattern, entries);
  ::closedir(dir);
  if (err != 0) return static_cast<int16_t>(DosCodeFromErrno(err, false));
  if (entries->empty()) return kNoMoreFiles;
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

// One stat instead of reading the whole directory: a run over n files stays O(n).
int64_t RealDiskInterface::EntrySize(const std::string& name) {
  return EntryOf(Base(), name.c_str()).size;
}

}  // namespace korva
