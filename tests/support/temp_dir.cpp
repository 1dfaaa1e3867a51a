/*
 * Implements the test directory with POSIX calls and std::filesystem. The constructor puts the
 * path into path_, and the file methods build full paths from it through PathOf, so they work
 * whichever directory is current. Enter and Leave share saved_cwd_, where an empty string means
 * not entered. Failures reported with ADD_FAILURE do not end the test, so callers go on with a
 * fallback value.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korva::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp overwrites the six X in place, so it gets a writable string rather than a literal.
  std::string templ = "/tmp/korva-test-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = templ;
}

TempDir::~TempDir() {
  // Leaving comes first, so the process does not stay in a directory that is about to vanish.
  Leave();
  // With an error code remove_all reports instead of throwing, and an exception leaving a
  // destructor would end the program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::PathOf(const std::string& name) const {
  return path_ + "/" + name;
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << PathOf(name);
}

std::string TempDir::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << PathOf(name);
    return "";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& name) const {
  struct stat info;
  return ::lstat(PathOf(name).c_str(), &info) == 0;
}

void TempDir::MakeDir(const std::string& name) const {
  if (::mkdir(PathOf(name).c_str(), 0755) != 0) ADD_FAILURE() << "cannot mkdir " << name;
}

void TempDir::MakeSymlink(const std::string& target, const std::string& name) const {
  if (::symlink(target.c_str(), PathOf(name).c_str()) != 0) {
    ADD_FAILURE() << "cannot link " << name;
  }
}

unsigned TempDir::Mode(const std::string& name) const {
  struct stat info;
  // stat follows a symbolic link, so the mode is that of its target, whereas Exists and Inode look
  // at the link itself.
  if (::stat(PathOf(name).c_str(), &info) != 0) {
    ADD_FAILURE() << "cannot stat " << name;
    return 0;
  }
  return info.st_mode & 07777;
}

uint64_t TempDir::Inode(const std::string& name) const {
  struct stat info;
  if (::lstat(PathOf(name).c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_ino);
}

std::vector<std::string> TempDir::List(const std::string& sub) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sub.empty() ? path_ : PathOf(sub))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::Enter() {
  // A second Enter keeps the directory saved first, so one Leave goes back to the start.
  if (saved_cwd_.empty()) saved_cwd_ = fs::current_path().string();
  if (::chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

void TempDir::Leave() {
  if (saved_cwd_.empty()) return;
  if (::chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_cwd_;
  saved_cwd_.clear();
}

}  // namespace korva::test
