// --recursive: the source pattern in the source's directory and in every directory below it.
#pragma once

#include <string>
#include <vector>

#include "frontend/driver.h"
#include "platform/directory_tree.h"
#include "platform/disk_interface.h"

namespace korva {

// The files matching `pattern` in the current directory and every directory of `tree` below
// it, in the order they are formatted: the current directory's first, each directory's files
// in the order of a run there. No symbolic link is followed, to a directory or to a file
// (such a file is left out); with `name_links`, each link left out that leads to a directory
// or matches `pattern` gets a line, "NAME: symbolic link, not followed", as its directory is
// searched. Ends the program through Report when a directory cannot be read or entered, when
// a name is refused, or when nothing in the tree matches. Returns with the root current again.
std::vector<FileNode> TreeFileList(DiskInterface& disk, DirectoryTree& tree,
                                   const std::string& pattern, bool name_links = false);

// Makes the directory of `node` current, as the listing saw it; a failure is reported and
// ends the program.
void EnterDirectoryOf(DirectoryTree& tree, const FileNode& node);

}  // namespace korva
