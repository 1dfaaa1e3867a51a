#include "platform/subdirectories.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/disk_interface.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// Dotted directories are private (".git", ".cache"); a name holding "\" cannot be entered,
// since the host layer reads "\" as a separator.
bool Walkable(const std::string& name) {
  return !name.starts_with('.') && name.find('\\') == std::string::npos;
}

}  // namespace

uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  std::error_code error;
  fs::directory_iterator it(dir, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    // symlink_status does not follow a link, so a link to a directory is no directory here.
    fs::file_status status = it->symlink_status(error);
    if (!error && Walkable(name) && fs::is_directory(status)) names->push_back(name);
  }
  if (error) return DosCodeFromErrno(error.value(), false);
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace korva
