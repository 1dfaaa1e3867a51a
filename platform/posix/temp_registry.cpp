#include "platform/temp_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace korva {

namespace {

void CloseDir(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

TempRegistry::~TempRegistry() {
  for (Slot& slot : slots_)
    if (slot.ready.exchange(false)) CloseDir(slot.dir_fd);
}

int TempRegistry::Add(const std::string& path, int dir_fd) {
  std::string name = BaseName(path);
  if (name.size() >= kNameMax) return -1;
  std::lock_guard lock(filling_);
  for (Slot& slot : slots_) {
    if (slot.ready.load()) continue;
    // A plain name lives in the current directory, which stays current until the file is
    // gone (a run moves on only after erasing or renaming it); any other path's directory is
    // held open, so that the file can be found by a name of any length.
    bool here = dir_fd < 0 && path.find('/') == std::string::npos;
    if (here)
      slot.dir_fd = AT_FDCWD;
    else if (dir_fd >= 0)
      slot.dir_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    else
      slot.dir_fd = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slot.dir_fd < 0 && !here) return -1;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.ready.store(true);  // a handler sees the slot only once it is complete
    return slot.dir_fd;
  }
  return -1;
}

void TempRegistry::Remove(const std::string& path) {
  std::string name = BaseName(path);
  std::lock_guard lock(filling_);
  for (Slot& slot : slots_) {
    if (!slot.ready.load() || name != slot.name) continue;
    slot.ready.store(false);
    CloseDir(slot.dir_fd);
    return;
  }
}

void TempRegistry::EraseAll(bool from_signal) {
  std::unique_lock lock(filling_, std::defer_lock);
  if (!from_signal) lock.lock();
  for (Slot& slot : slots_) {
    if (!slot.ready.load()) continue;
    ::unlinkat(slot.dir_fd, slot.name, 0);
    if (from_signal) continue;
    slot.ready.store(false);
    CloseDir(slot.dir_fd);
  }
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace korva
