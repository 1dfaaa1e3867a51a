// The private files of one text's formatting: all still held are erased when it ends, so
// that no way out (a failure, a write error unwinding) leaves one behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/temp_name.h"

namespace korva {

class Temporaries {
 public:
  explicit Temporaries(DiskInterface& disk) : disk_(disk) {}
  ~Temporaries();  // erases the names still held, discarding the results
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // Creates a private file under a fresh name in `dir` ("" for the current directory, else
  // with its "/"), held from now on; `*name` gets it. Null with the code pending on failure.
  std::unique_ptr<FileHandle> Create(const std::string& dir, std::string* name);
  // Holds `name`, a private file made elsewhere.
  void Hold(const std::string& name) { names_.push_back(name); }
  // Erases `name` now; false when that failed (its code left pending).
  bool Erase(const std::string& name);
  // Lets go of `name`: it was renamed, or the caller owns it now.
  void Release(const std::string& name);
  DiskInterface& disk() { return disk_; }

 private:
  DiskInterface& disk_;
  std::vector<std::string> names_;
};

// The directory part of `path` with its "/", or "" when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace korva
