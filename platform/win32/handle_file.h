// A file handle over a Win32 file handle, as the Windows disk interface hands them out.
#pragma once

#include <windows.h>

#include "platform/disk_interface.h"

namespace korva {

// The identity that GetFileInformationByHandle gave: volume and file index stand for device
// and inode.
FileStamp StampFromInformation(const BY_HANDLE_FILE_INFORMATION& info);

// Gives the open file `to` the read-only mark of the open file `from`; true when it has it.
// The read-only mark goes on last: it would stop further changes through `to`.
bool GiveAttributes(HANDLE from, HANDLE to);

class HandleFile : public FileHandle {
 public:
  // Takes ownership of the open handle `handle`; `positioned`: reads name their offset
  // (ReadFile with an OVERLAPPED offset), so that handles of one open file, which share its
  // position, do not disturb each other.
  explicit HandleFile(HANDLE handle, bool positioned = false)
      : handle_(handle), positioned_(positioned) {}
  ~HandleFile() override;  // closes the handle if Close was not called
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  // Reads what is there up to `n` bytes; the end of a pipe reads as the end of input.
  long Read(char* buf, size_t n) override;
  // Keeps writing until every byte is out; a failure gives its code (disk full 101).
  uint16_t Write(const char* buf, size_t n) override;
  // Releases the handle; a second call does nothing and returns 0.
  uint16_t Close() override;
  // From GetFileInformationByHandle; not valid once closed.
  FileStamp Stamp() override;
  // A positioned reader over a duplicate of the handle (the very open file, whatever its
  // name leads to by now), from the first byte; it moves the position that this handle
  // shares with it, so a handle read after it must be positioned too (OpenRead's are).
  std::unique_ptr<FileHandle> ReadAgain() override;
  // The Win32 handle, INVALID_HANDLE_VALUE once closed.
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
  bool positioned_;
  uint64_t offset_ = 0;  // where a positioned read goes on
};

}  // namespace korva
