// A file handle over a POSIX file descriptor, as the real disk interface hands them out.
#pragma once

#include <sys/stat.h>

#include "platform/disk_interface.h"

namespace korva {

// The identity that stat gave.
FileStamp StampFromStat(const struct stat& info);

class FdFile : public FileHandle {
 public:
  // Takes ownership of the open descriptor `fd`; `positioned`: reads keep a position of their
  // own (pread), so that descriptors that share one do not disturb each other.
  explicit FdFile(int fd, bool positioned = false) : fd_(fd), positioned_(positioned) {}
  ~FdFile() override;  // closes the descriptor if Close was not called
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;

  // Retries interrupted reads; a failure gives -code (EIO reads as 100).
  long Read(char* buf, size_t n) override;
  // Keeps writing until every byte is out; a failure gives its code (disk full 101).
  uint16_t Write(const char* buf, size_t n) override;
  // Releases the descriptor; a second call does nothing and returns 0.
  uint16_t Close() override;
  // The identity it had when it was opened (from fstat now, when none was kept); not valid
  // once closed.
  FileStamp Stamp() override;
  // Keeps `stamp`, taken right after the open, as the answer of Stamp.
  void KeepStamp(const FileStamp& stamp) { stamp_ = stamp; }
  // The descriptor, -1 once closed.
  int fd() const { return fd_; }
  // A positioned reader over a duplicate of the descriptor; its Stamp is the file's as it is
  // at each call.
  std::unique_ptr<FileHandle> ReadAgain() override;
  void StartWriteBack() override;

 private:
  int fd_;
  bool positioned_;
  off_t offset_ = 0;  // where a positioned read goes on
  FileStamp stamp_;
};

}  // namespace korva

namespace korva {

// Gives the open file `to` the owner, group (where the run may set them), extended
// attributes and permission bits of the open file `from` (setuid and setgid only with the
// owner and group kept); true when owner, group and bits all agree now.
bool GiveWhatItGrants(int from, int to);

}  // namespace korva
