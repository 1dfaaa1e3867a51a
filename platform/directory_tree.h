// A tree of source directories walked without following a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// A directory of a source tree, as its listing saw it.
struct TreeDirectory {
  std::string name;   // in its parent, as the host spells it ("" for the root)
  size_t parent = 0;  // its index in the tree (the root's is its own, 0)
  size_t depth = 0;   // 0 for the root
  uint64_t device = 0;
  uint64_t inode = 0;
  bool link = false;  // a symbolic link to a directory: never entered
};

// A tree of directories walked from the current directory without following a link: each
// directory is entered relative to the one before it (a child by its name, never through a
// symbolic link; the parent through "..") and checked against what the listing saw, so a
// directory swapped for a link or moved meanwhile is never entered. One directory is held
// open at a time, each step costs the same at any depth, and no step recurses, so a tree of
// any depth is walked in time and memory linear in its size.
class DirectoryTree {
 public:
  DirectoryTree() = default;
  DirectoryTree(const DirectoryTree&) = delete;
  DirectoryTree& operator=(const DirectoryTree&) = delete;
  ~DirectoryTree();

  // Lists the current directory and every directory below it, each before the ones inside
  // it, siblings in byte order of their names; names that begin with "." and symbolic links
  // are left out. Returns 0, or the DOS code of the failure with `*failed` the index of the
  // directory that could not be read or entered. The root is current afterwards.
  uint16_t List(size_t* failed);
  const std::vector<TreeDirectory>& Directories() const { return dirs_; }
  // The symbolic links to directories that the listing left out, each with the index of its
  // directory as `parent`, in the order of their directories and then of their names. (A
  // host that cannot tell them from other entries gives none.)
  const std::vector<TreeDirectory>& Links() const { return links_; }
  // The path of directory `i` below the root ("A/B"; "" for the root).
  std::string PathOf(size_t i) const;
  // Makes directory `i` current; returns 0 or the DOS code of the failure.
  uint16_t Enter(size_t i);
  // Holds directory `i` (as Enter reaches it, without making it current) and gives its
  // handle, which stays valid until the tree's next step (-1 where the host has none).
  // Returns 0 or the DOS code of the failure.
  uint16_t Hold(size_t i, intptr_t* handle);

 private:
  // Each host's own.
  uint16_t Open();           // the current directory as the root
  uint16_t Step(size_t to);  // to a child or the parent of the held directory
  // The subdirectories of the held directory, in byte order, without parent and depth.
  uint16_t HeldChildren(std::vector<TreeDirectory>* children);
  uint16_t EnterHeld();  // makes the held directory current

  uint16_t MoveTo(size_t to);  // the held directory, one step at a time

  std::vector<TreeDirectory> dirs_;
  std::vector<TreeDirectory> links_;
  size_t held_ = 0;  // the directory held open
  intptr_t handle_ = -1;
  std::vector<intptr_t> above_;  // where the host opens no "..": the held one's ancestors, open
};

}  // namespace korva
