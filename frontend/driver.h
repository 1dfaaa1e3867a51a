// The main sequence: banner, options, dictionary, file list, the formatting of each file
// with its statistics line, and the exit clean-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/in_place.h"
#include "platform/disk_interface.h"

namespace korva {

// One file found by the directory search.
struct FileNode {
  std::string Name;       // as the host spells it, without directory
  int64_t Size = 0;       // before formatting
  std::string Directory;  // with --recursive: below the source's directory ("" for itself)
  size_t Tree = 0;        // with --recursive: the index of that directory in the tree
};

// The name line of a file: its name, after its directory when it has one, quoted when it
// holds a control character (so that no name can forge a line).
std::string ShownName(const FileNode& node);

// The entries of the current directory that match `pattern`, in the order they are
// formatted (the reverse of the search order), each with `directory`; none when nothing
// matches. Symbolic links to files count as files, unless `links_left_out` is given (a tree
// follows no link): then they are left out and their names added there, in search order. A
// refused name or a failed search ends the program through Report.
std::vector<FileNode> MatchingFiles(DiskInterface& disk, const std::string& pattern,
                                    const std::string& directory,
                                    std::vector<std::string>* links_left_out = nullptr);

// The source pattern split into its parts.
struct SourceParts {
  std::string Directory;  // up to and including the last "\", "/" or ":"; as written
  std::string Name;       // upper case
  std::string Extension;  // from the last full stop, upper case, ".PAS" by default
};

// Splits a source name or pattern; no extension, or one made only of "*" and "?", becomes
// ".PAS". Nothing is cut.
SourceParts SplitSourceSpec(const std::string& source);

// The directory part as it is made current: a trailing separator is dropped unless the
// part is a root directory.
std::string DirectoryToEnter(const std::string& directory);

#ifdef KORVA_TEST_HOOKS
// For tests: runs over several files format them on `threads` threads, whatever the cores
// (0: as many as the cores allow; 1: one after another).
void SetPoolThreadsForTesting(unsigned threads);
#endif

// The statistics line of one file, without its line end.
std::string StatisticsLine(int64_t old_size, int64_t new_size, double seconds);

}  // namespace korva
