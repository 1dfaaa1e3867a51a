// A private temporary directory for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva::test {

class TempDir {
 public:
  // Creates a fresh directory under /tmp; a failure fails the test.
  TempDir();
  // Restores the directory that was current before Enter, then removes the tree.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The absolute path of the directory.
  const std::string& path() const { return path_; }
  // The absolute path of `name` inside it (`name` may hold "/" for subdirectories).
  std::string PathOf(const std::string& name) const;

  // Writes `bytes` to `name` exactly (created or replaced).
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // The exact bytes of `name`; a missing file fails the test and gives "".
  std::string ReadFile(const std::string& name) const;
  // True when an entry `name` exists (a dangling symbolic link counts).
  bool Exists(const std::string& name) const;
  // Creates the subdirectory `name`.
  void MakeDir(const std::string& name) const;
  // Creates a symbolic link `name` that points at `target`.
  void MakeSymlink(const std::string& target, const std::string& name) const;
  // Permission bits (st_mode & 07777) of `name`.
  unsigned Mode(const std::string& name) const;
  // The inode number of `name` (0 when it cannot be read): which file the name holds.
  uint64_t Inode(const std::string& name) const;
  // Names in the directory `sub` ("" for this one), without "." and "..", in byte order.
  std::vector<std::string> List(const std::string& sub = "") const;

  // Makes this directory current until Leave or the end of the object.
  void Enter();
  // Makes the directory that was current before Enter current again.
  void Leave();

 private:
  std::string path_;
  std::string saved_cwd_;  // empty while not entered
};

}  // namespace korva::test
