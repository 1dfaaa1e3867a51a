// --recursive: the source pattern in the source's directory and in every directory below it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/driver.h"
#include "platform/directory_tree.h"
#include "platform/disk_interface.h"
#include "style/style_lookup.h"

namespace korva {

// The files matching `pattern` in the current directory and every directory of `tree` below
// it, in the order they are formatted: the current directory's first, each directory's files
// in the order of a run there. No symbolic link is followed, to a directory or to a file
// (such a file is left out); with `name_links`, each link left out that leads to a directory
// or matches `pattern` gets a line, "NAME: symbolic link, not followed", as its directory is
// searched. `in_each` is called in each directory, with its index and path, while it is
// current and before it is searched. Ends the program through Report when a directory
// cannot be read or entered, when a name is refused, or when nothing in the tree matches.
// Returns with the root current again.
std::vector<FileNode> TreeFileList(
    DiskInterface& disk, DirectoryTree& tree, const std::string& pattern, bool name_links = false,
    const std::function<void(size_t, const std::string&)>& in_each = {});

// The korva.cfg of each directory of a tree, read while the walk holds that directory (by its
// own name there, never through a symbolic link, nor by a path that a directory swapped for a
// link could lead into another tree), and the nearest one for each directory.
class TreeConfigs {
 public:
  // `words` follow each file (see StyleLookup); `root` is the tree's absolute path, for the
  // names that messages show.
  TreeConfigs(DiskInterface& disk, std::vector<std::string> words, std::string root)
      : disk_(disk), words_(std::move(words)), root_(std::move(root)) {}

  // Reads the korva.cfg of the current directory, directory `i` of `tree` at `path` below its
  // root, whose parent was read before. A relative own-words name in it is read from there.
  void ReadCurrent(const DirectoryTree& tree, size_t i, const std::string& path);
  // The nearest korva.cfg of directory `i` in the tree: its own or the nearest above it up
  // to the root; nothing loaded when the tree holds none on that way.
  LookedUp For(size_t i) const;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Config {
    std::string shown;  // its absolute path
    StyleOrError style;
  };

  DiskInterface& disk_;
  std::vector<std::string> words_;
  std::string root_;
  std::vector<size_t> nearest_;    // per directory: the one whose korva.cfg holds, or kNone
  std::map<size_t, Config> read_;  // per directory that has one
};

// Makes the directory of `node` current, as the listing saw it; a failure is reported and
// ends the program.
void EnterDirectoryOf(DirectoryTree& tree, const FileNode& node);

// Holds the directory of `node` as the listing saw it, without making it current, and gives
// its handle (see DirectoryTree::Hold); a failure is reported and ends the program.
intptr_t HoldDirectoryOf(DirectoryTree& tree, const FileNode& node);

}  // namespace korva
