#include "platform/temp_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace korva {

TempRegistry::~TempRegistry() {
  for (Slot& slot : slots_)
    if (slot.ready.exchange(false)) ::close(slot.dir_fd);
}

int TempRegistry::Add(const std::string& path) {
  std::string name = BaseName(path);
  if (name.size() >= kNameMax) return -1;
  for (Slot& slot : slots_) {
    if (slot.ready.load()) continue;
    // The directory is held open, so the file can be found again after the current
    // directory changed, and by a name of any length.
    slot.dir_fd = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slot.dir_fd < 0) return -1;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.ready.store(true);  // a handler sees the slot only once it is complete
    return slot.dir_fd;
  }
  return -1;
}

void TempRegistry::Remove(const std::string& path) {
  std::string name = BaseName(path);
  for (Slot& slot : slots_) {
    if (!slot.ready.load() || name != slot.name) continue;
    slot.ready.store(false);
    ::close(slot.dir_fd);
    return;
  }
}

void TempRegistry::EraseAll(bool from_signal) {
  for (Slot& slot : slots_) {
    if (!slot.ready.load()) continue;
    ::unlinkat(slot.dir_fd, slot.name, 0);
    if (from_signal) continue;
    slot.ready.store(false);
    ::close(slot.dir_fd);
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
