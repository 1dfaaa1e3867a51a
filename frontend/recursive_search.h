// --recursive: the source pattern in the source's directory and in every directory below it.
#pragma once

#include <string>
#include <vector>

#include "frontend/driver.h"
#include "platform/disk_interface.h"

namespace korva {

// The directories below `root`, as paths relative to it ("A", "A/B", ...), each
// before the directories inside it and siblings in byte order of their names. Names that
// begin with "." and symbolic links are skipped. A directory that cannot be read is
// reported and ends the program.
std::vector<std::string> DirectoriesBelow(const std::string& root);

// The files matching `pattern` in the current directory `root` (absolute) and every
// directory below it, in the order they are formatted: the current directory's first, each
// directory's files in the order of a run there. Ends the program through Report when a
// name is refused, when a search fails, or when nothing in the tree matches. Returns with
// `root` current again.
std::vector<FileNode> TreeFileList(DiskInterface& disk, const std::string& root,
                                   const std::string& pattern);

// Makes the directory `sub` below `root` current ("" is `root` itself); a failure is
// reported and ends the program.
void EnterSubdirectory(DiskInterface& disk, const std::string& root, const std::string& sub);

}  // namespace korva
