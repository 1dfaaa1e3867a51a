// A path as the POSIX *at calls take it: a directory descriptor and a name relative to it.
#pragma once

#include <string>

namespace korva {

struct AtPath {
  int dir;           // a held directory, or AT_FDCWD
  std::string name;  // the last name alone in a held directory, else the whole path
  bool held;         // the directory is held: no link under `name` is followed
};

}  // namespace korva
