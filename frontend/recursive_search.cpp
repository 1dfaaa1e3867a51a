#include "frontend/recursive_search.h"

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "platform/subdirectories.h"

namespace korva {

namespace {

std::string Below(const std::string& root, const std::string& sub) {
  return sub.empty() ? root : root + "/" + sub;
}

// Depth first, so that each directory comes before the directories inside it.
void AddDirectoriesBelow(const std::string& root, const std::string& sub,
                         std::vector<std::string>& found) {
  std::vector<std::string> names;
  IoErrorCode = ListSubdirectories(Below(root, sub), &names);
  // A directory that cannot be read is named, as a file is, before its message.
  if (IoErrorCode != 0 && !sub.empty()) WriteLine(sub + "/");
  Report(kReportCodes);
  for (const std::string& name : names) {
    std::string path = sub.empty() ? name : sub + "/" + name;
    found.push_back(path);
    AddDirectoriesBelow(root, path, found);
  }
}

}  // namespace

std::vector<std::string> DirectoriesBelow(const std::string& root) {
  std::vector<std::string> found;
  AddDirectoriesBelow(root, "", found);
  return found;
}

std::vector<FileNode> TreeFileList(DiskInterface& disk, const std::string& root,
                                   const std::string& pattern) {
  std::vector<std::string> directories{""};
  for (std::string& sub : DirectoriesBelow(root)) directories.push_back(std::move(sub));
  std::vector<FileNode> files;
  for (const std::string& sub : directories) {
    EnterSubdirectory(disk, root, sub);
    for (FileNode& node : MatchingFiles(disk, pattern, sub)) files.push_back(std::move(node));
  }
  EnterSubdirectory(disk, root, "");
  if (files.empty()) DosError = kFileNotFound;
  Report(kReportCodes);
  return files;
}

void EnterSubdirectory(DiskInterface& disk, const std::string& root, const std::string& sub) {
  disk.ChangeDir(Below(root, sub));
  if (disk.Pending() && !sub.empty()) WriteLine(sub + "/");
  CheckIoResult(disk);
}

}  // namespace korva
