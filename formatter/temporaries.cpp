/*
 * Names enter a list on creation and leave it on release; the destructor erases whatever remains.
 */
#include "formatter/temporaries.h"

#include <algorithm>

namespace korva {

Temporaries::~Temporaries() {
  for (const std::string& name : names_) {
    disk_.Erase(name);
    disk_.IoResult();
  }
}

std::unique_ptr<FileHandle> Temporaries::Create(const std::string& dir, std::string* name) {
  std::unique_ptr<FileHandle> file = disk_.CreateTemporary(dir, name);
  if (file != nullptr) names_.push_back(*name);
  return file;
}

bool Temporaries::Erase(const std::string& name) {
  // Dropped first, so the destructor does not retry a failed erase.
  Release(name);
  disk_.Erase(name);
  return !disk_.Pending();
}

void Temporaries::Release(const std::string& name) {
  // Removes every equal entry; an unheld name changes nothing.
  std::erase(names_, name);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "a/b.pas" gives "a/"; "b.pas" gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace korva
