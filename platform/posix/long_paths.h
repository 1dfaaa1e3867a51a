// Directories reached by paths of any length: a path longer than the host takes in one call
// is opened one name at a time, each relative to the one before.
#pragma once

#include <string>

namespace korva {

// Opens the directory `path` (relative to the current directory, or absolute) for reading;
// returns its descriptor, or -1 with errno set.
int OpenDirectory(const std::string& path);

}  // namespace korva
