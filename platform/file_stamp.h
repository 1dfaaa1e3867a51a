// What tells one version of a file from the next, without reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korva {

struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_ns = 0, changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path` (through symbolic links), or nothing when there
// is no such file.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace korva
