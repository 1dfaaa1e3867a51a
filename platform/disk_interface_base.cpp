// The parts of the disk interface that every host shares.
#include "platform/disk_interface.h"
#include "platform/text_file.h"

namespace korva {

void DiskInterface::SetPending(uint16_t code) {
  if (pending_ != 0 || code == 0) return;
  pending_ = code;
  for (TextFile* file : readers_) file->StopBufferedReads();
}

int32_t DiskInterface::EntrySize(const std::string& name) {
  std::vector<DirEntry> entries;
  FindEntries(name, &entries);
  for (const DirEntry& entry : entries)
    if (entry.name == name) return entry.size;
  return 0;
}

bool HasDrivePrefix(const std::string& path) {
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

}  // namespace korva
