// The parts of the disk interface that every host shares.
#include <utility>

#include "common/error_codes.h"
#include "platform/disk_interface.h"
#include "platform/temp_name.h"
#include "platform/text_file.h"

namespace korva {

namespace {

// Names taken by chance before a fresh one is found; beyond it someone plants them on purpose.
constexpr int kNameAttempts = 64;

}  // namespace

void DiskInterface::SetPending(uint16_t code) {
  // The first failure wins: while a code is pending, later ones are dropped, and 0 never clears
  // it.
  if (pending_ != 0 || code == 0) return;
  pending_ = code;
  for (TextFile* file : readers_) file->StopBufferedReads();
}

int64_t DiskInterface::EntrySize(const std::string& name) {
  std::vector<DirEntry> entries;
  FindEntries(name, &entries);
  // The name goes in as a pattern and may match other entries, so only the exact spelling counts;
  // no match gives 0, just as an empty file does.
  for (const DirEntry& entry : entries)
    if (entry.name == name) return entry.size;
  return 0;
}

std::unique_ptr<FileHandle> DiskInterface::CreateTemporary(const std::string& dir,
                                                           std::string* path) {
  // Held meanwhile, so that a name taken by a symbolic link counts as taken.
  uint16_t held = 0;
  DirectoryHold hold(*this, DirName(dir + "x"), &held);
  for (int attempt = 1;; ++attempt) {
    *path = dir + MakeTempName();
    std::unique_ptr<FileHandle> file = CreateExclusive(*path);
    // The last try returns before IoResult takes the code, so its failure stays pending for the
    // caller.
    if (file != nullptr || attempt == kNameAttempts) return file;
    // Only a name that is there already is worth another try.
    uint16_t code = IoResult();
    // Access denied can also mean a directory that refuses new files, so a stamp must show that
    // the name exists.
    bool taken = code == kAccessDenied && StampOf(*path).valid;
    // Clears what StampOf may have left, or SetPending below would drop `code`.
    IoResult();
    if (!taken) {
      SetPending(code);
      return nullptr;
    }
  }
}

std::unique_ptr<DiskInterface> DiskInterface::ForTask(intptr_t) {
  return nullptr;
}

bool DiskInterface::LinkAsNew(FileHandle&, const std::string&) {
  return false;
}

// Succeeds by default, so that callers go on where directories cannot be held.
uint16_t DiskInterface::HoldDirectory(const std::string&) {
  return 0;
}

void DiskInterface::ReleaseDirectory(const std::string&) {}

// Success with nothing held: OnTheWayUp then returns a hold that releases nothing.
uint16_t DiskInterface::HoldOnTheWayUp(const std::string&, WayUp, const std::string&, bool* held) {
  *held = false;
  return 0;
}

DirectoryHold::DirectoryHold(DiskInterface& disk, std::string dir, uint16_t* code)
    : dir_(std::move(dir)) {
  *code = disk.HoldDirectory(dir_);
  // Set only after success, since the destructor takes a non-null disk_ as a hold to release.
  if (*code == 0) disk_ = &disk;
}

DirectoryHold DirectoryHold::OnTheWayUp(DiskInterface& disk, std::string dir, WayUp way,
                                        const std::string& below, uint16_t* code) {
  DirectoryHold hold;
  bool held = false;
  *code = disk.HoldOnTheWayUp(dir, way, below, &held);
  if (*code == 0 && held) {
    hold.disk_ = &disk;
    hold.dir_ = std::move(dir);
  }
  return hold;
}

DirectoryHold::~DirectoryHold() {
  if (disk_ != nullptr) disk_->ReleaseDirectory(dir_);
}

// Empties `other`, so that one hold leads to one release.
DirectoryHold::DirectoryHold(DirectoryHold&& other) noexcept
    : disk_(std::exchange(other.disk_, nullptr)), dir_(std::move(other.dir_)) {}

DirectoryHold& DirectoryHold::operator=(DirectoryHold&& other) noexcept {
  if (this != &other) {
    // The old directory goes first, while dir_ still names it.
    if (disk_ != nullptr) disk_->ReleaseDirectory(dir_);
    disk_ = std::exchange(other.disk_, nullptr);
    dir_ = std::move(other.dir_);
  }
  return *this;
}

intptr_t RealDiskInterface::HeldHandle(const std::string& path) const {
  // Found only under the spelling it was held by; -1 means not held.
  auto it = held_.find(DirName(path));
  return it == held_.end() ? -1 : it->second.handle;
}

bool HasDrivePrefix(const std::string& path) {
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

}  // namespace korva
