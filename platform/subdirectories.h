// The subdirectories of a directory, for walking a tree of sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// The names of the real subdirectories of `dir` in byte order: symbolic links (also to
// directories) and names that begin with "." are left out. Returns 0 or the DOS code of the
// failure to read `dir`.
uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names);

}  // namespace korva
