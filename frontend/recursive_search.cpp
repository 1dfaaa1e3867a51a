#include "frontend/recursive_search.h"

#include "common/error_codes.h"
#include "common/quoted_name.h"
#include "frontend/console.h"
#include "frontend/reporter.h"

namespace korva {

namespace {

// A directory that cannot be read or entered is named, as a file is, before its message.
void ReportDirectory(const DirectoryTree& tree, size_t i, uint16_t code) {
  IoErrorCode = code;
  if (code != 0 && i != 0) WriteLine(QuotedName(tree.PathOf(i) + "/"));
  Report(kReportCodes);
}

}  // namespace

std::vector<FileNode> TreeFileList(DiskInterface& disk, DirectoryTree& tree,
                                   const std::string& pattern) {
  size_t failed = 0;
  ReportDirectory(tree, failed, tree.List(&failed));
  std::vector<FileNode> files;
  for (size_t i = 0; i < tree.Directories().size(); ++i) {
    ReportDirectory(tree, i, tree.Enter(i));
    for (FileNode& node : MatchingFiles(disk, pattern, tree.PathOf(i), false)) {
      node.Tree = i;
      files.push_back(std::move(node));
    }
  }
  ReportDirectory(tree, 0, tree.Enter(0));
  if (files.empty()) DosError = kFileNotFound;
  Report(kReportCodes);
  return files;
}

void EnterDirectoryOf(DirectoryTree& tree, const FileNode& node) {
  ReportDirectory(tree, node.Tree, tree.Enter(node.Tree));
}

}  // namespace korva
