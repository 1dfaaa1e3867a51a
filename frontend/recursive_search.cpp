#include "frontend/recursive_search.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/error_codes.h"
#include "common/quoted_name.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "style/style_loader.h"

namespace korva {

namespace {

// A directory that cannot be read or entered is named, as a file is, before its message.
void ReportDirectory(const DirectoryTree& tree, size_t i, uint16_t code) {
  IoErrorCode = code;
  if (code != 0 && i != 0) WriteLine(QuotedName(tree.PathOf(i) + "/"));
  Report(kReportCodes);
}

// The paths of the tree's directories in the listing's order, each made from its parent's
// (which comes before it), so that the walk costs time linear in the paths' depth.
class ListingPaths {
 public:
  const std::string& PathOf(const DirectoryTree& tree, size_t i) {
    const TreeDirectory& dir = tree.Directories()[i];
    if (i == 0) return path_;
    while (ends_.back().first != dir.parent) ends_.pop_back();
    path_.resize(ends_.back().second);
    if (!path_.empty()) path_ += '/';
    path_ += dir.name;
    ends_.emplace_back(i, path_.size());
    return path_;
  }

 private:
  std::string path_;
  std::vector<std::pair<size_t, size_t>> ends_{{0, 0}};  // the open directories' path ends
};

constexpr std::string_view kLinkNotFollowed = ": symbolic link, not followed";

// Names the links left out in the directory at `path`, in byte order, each once (a link to a
// directory may match the pattern as well), escaped as every name is.
void NameLinks(const std::string& path, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names)
    WriteLine(QuotedName(path.empty() ? name : path + "/" + name) + std::string(kLinkNotFollowed));
}

}  // namespace

std::vector<FileNode> TreeFileList(DiskInterface& disk, DirectoryTree& tree,
                                   const std::string& pattern, bool name_links,
                                   const std::function<void(size_t, const std::string&)>& in_each) {
  size_t failed = 0;
  ReportDirectory(tree, failed, tree.List(&failed));
  std::vector<FileNode> files;
  ListingPaths paths;
  auto link = tree.Links().begin();
  for (size_t i = 0; i < tree.Directories().size(); ++i) {
    ReportDirectory(tree, i, tree.Enter(i));
    const std::string& path = paths.PathOf(tree, i);
    if (in_each) in_each(i, path);
    std::vector<std::string> links;
    for (; link != tree.Links().end() && link->parent == i; ++link) links.push_back(link->name);
    for (FileNode& node : MatchingFiles(disk, pattern, path, &links)) {
      node.Tree = i;
      files.push_back(std::move(node));
    }
    if (name_links) NameLinks(path, std::move(links));
  }
  ReportDirectory(tree, 0, tree.Enter(0));
  if (files.empty()) DosError = kFileNotFound;
  Report(kReportCodes);
  return files;
}

void TreeConfigs::ReadCurrent(const DirectoryTree& tree, size_t i, const std::string& path) {
  size_t parent = tree.Directories()[i].parent;
  nearest_.resize(i + 1, kNone);
  nearest_[i] = i == 0 ? kNone : nearest_[parent];
  // The current directory is the one the walk holds: a plain name opens the file in it, never
  // through a link (the walk follows none), and a missing one is all that means "none".
  if (disk_.OpenRead(kConfigName) == nullptr) {
    uint16_t code = disk_.IoResult();
    if (code == kFileNotFound || code == kPathNotFound) return;
  }
  std::string dir = path.empty() ? root_ : PathBelow(root_, path);
  StyleOrError style = StyleFromConfigFile(kConfigName, disk_, "", words_);
  // Read by its own name here, shown by its whole path.
  if (!style.failed_file.empty() && !style.failed_file.starts_with('/'))
    style.failed_file = PathBelow(dir, style.failed_file);
  read_.insert_or_assign(i, Config{PathBelow(dir, kConfigName), std::move(style)});
  nearest_[i] = i;
}

LookedUp TreeConfigs::For(size_t i) const {
  if (i >= nearest_.size() || nearest_[i] == kNone) return {};
  const Config& config = read_.at(nearest_[i]);
  return {config.shown, &config.style};
}

void EnterDirectoryOf(DirectoryTree& tree, const FileNode& node) {
  ReportDirectory(tree, node.Tree, tree.Enter(node.Tree));
}

intptr_t HoldDirectoryOf(DirectoryTree& tree, const FileNode& node) {
  intptr_t handle = -1;
  ReportDirectory(tree, node.Tree, tree.Hold(node.Tree, &handle));
  return handle;
}

}  // namespace korva
