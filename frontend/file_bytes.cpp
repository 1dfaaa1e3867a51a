#include "frontend/file_bytes.h"

#include "common/error_codes.h"

namespace korva {

namespace {

constexpr size_t kChunk = 64 * 1024;

// The code of the failure the disk left pending, or a fallback when it left none.
uint16_t PendingCode(DiskInterface& disk, uint16_t fallback) {
  uint16_t code = disk.IoResult();
  return code != 0 ? code : fallback;
}

}  // namespace

uint16_t ReadFileBytes(DiskInterface& disk, const std::string& name, std::string* bytes) {
  bytes->clear();
  std::unique_ptr<FileHandle> file = disk.OpenRead(name);
  if (file == nullptr) return PendingCode(disk, kDiskReadError);
  // Room for the whole file at once: growing by doubling would hold up to three times it.
  if (FileStamp stamp = file->Stamp(); stamp.valid) bytes->reserve(static_cast<size_t>(stamp.size));
  char buffer[kChunk];
  long n;
  while ((n = file->Read(buffer, sizeof buffer)) > 0) bytes->append(buffer, n);
  uint16_t closed = file->Close();
  if (n < 0) return static_cast<uint16_t>(-n);
  return closed;
}

uint16_t WriteNewFile(DiskInterface& disk, const std::string& name, const std::string& bytes) {
  std::unique_ptr<FileHandle> file = disk.CreateExclusive(name);
  if (file == nullptr) return PendingCode(disk, kDiskWriteError);
  uint16_t written = file->Write(bytes.data(), bytes.size());
  uint16_t closed = file->Close();
  return written != 0 ? written : closed;
}

}  // namespace korva
