// Directories reached by paths of any length: a path longer than the host takes in one call
// is opened one name at a time, each relative to the one before.
#pragma once

#include <string>

namespace korva {

// Opens the directory `path` (relative to the current directory, or absolute) for reading;
// returns its descriptor, or -1 with errno set.
int OpenDirectory(const std::string& path);

// Walks `path` from the open directory `fd`, one name at a time, each opened with `flags`
// relative to the one before; takes ownership of `fd`. Returns the last descriptor, or -1
// with errno set.
int OpenEachName(int fd, const std::string& path, int flags);

}  // namespace korva
