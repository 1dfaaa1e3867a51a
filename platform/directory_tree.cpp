// What both hosts' directory trees share.
#include "platform/subdirectories.h"

namespace korva {

std::string DirectoryTree::PathOf(size_t i) const {
  std::vector<const std::string*> names;
  for (; i != 0; i = dirs_[i].parent) names.push_back(&dirs_[i].name);
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += **name;
  }
  return path;
}

}  // namespace korva
