#include "formatter/temporaries.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace korva {

Temporaries::~Temporaries() {
  for (const std::string& name : names_) {
    disk_.Erase(name);
    disk_.IoResult();
  }
}

std::string Temporaries::Make(const std::string& dir) {
  names_.push_back(dir + MakeTempName());
  return names_.back();
}

bool Temporaries::Erase(const std::string& name) {
  Release(name);
  disk_.Erase(name);
  return !disk_.Pending();
}

void Temporaries::Release(const std::string& name) {
  std::erase(names_, name);
}

std::string MakeTempName() {
  // The process id keeps concurrent runs apart; the counter and the clock keep the runs of
  // one process apart. A file takes several names, so the id is asked once.
  static std::atomic<unsigned> counter{0};
  static const unsigned long pid = static_cast<unsigned long>(getpid());
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char buffer[64];
  snprintf(buffer, sizeof buffer, "KORVA%lX_%X%04lX.$$$", pid, counter++,
           static_cast<unsigned long>(now) & 0xFFFFul);
  return buffer;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace korva
