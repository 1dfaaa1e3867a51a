// What both hosts' directory trees share: the order of the walk and its steps.
#include "platform/directory_tree.h"

#include <utility>

namespace korva {

uint16_t DirectoryTree::List(size_t* failed) {
  *failed = 0;
  if (uint16_t code = Open()) return code;
  // Depth first, so that each directory comes before the directories inside it. The
  // directories found but not yet listed wait on a stack of their own, the next one last:
  // the call stack stays flat at any depth.
  std::vector<TreeDirectory> waiting;
  for (size_t i = 0;; i = dirs_.size() - 1) {
    *failed = i;
    std::vector<TreeDirectory> children;
    if (uint16_t code = MoveTo(i)) return code;
    if (uint16_t code = HeldChildren(&children)) return code;
    for (TreeDirectory& child : children) {
      child.parent = i;
      child.depth = dirs_[i].depth + 1;
      if (child.link) links_.push_back(child);
    }
    std::erase_if(children, [](const TreeDirectory& child) { return child.link; });
    for (auto child = children.rbegin(); child != children.rend(); ++child)
      waiting.push_back(std::move(*child));
    if (waiting.empty()) break;
    dirs_.push_back(std::move(waiting.back()));
    waiting.pop_back();
  }
  *failed = 0;
  return Enter(0);
}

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

uint16_t DirectoryTree::MoveTo(size_t to) {
  // Up to the nearest directory that holds both, then down: in the listing's order the
  // steps of a whole walk add up to twice the number of directories.
  std::vector<size_t> down;
  size_t target = to;
  while (dirs_[target].depth > dirs_[held_].depth) {
    down.push_back(target);
    target = dirs_[target].parent;
  }
  while (held_ != target) {
    if (dirs_[held_].depth == dirs_[target].depth) {
      down.push_back(target);
      target = dirs_[target].parent;
    }
    if (uint16_t code = Step(dirs_[held_].parent)) return code;
  }
  for (auto step = down.rbegin(); step != down.rend(); ++step)
    if (uint16_t code = Step(*step)) return code;
  return 0;
}

uint16_t DirectoryTree::Hold(size_t i, intptr_t* handle) {
  *handle = -1;
  if (uint16_t code = MoveTo(i)) return code;
  *handle = handle_;
  return 0;
}

uint16_t DirectoryTree::Enter(size_t i) {
  if (uint16_t code = MoveTo(i)) return code;
  return EnterHeld();
}

}  // namespace korva
