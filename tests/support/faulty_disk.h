// A disk interface for tests: does the real thing on the host, but fails chosen operations
// with chosen DOS codes and records every call, so tests can drive the failure paths.
//
// Names in faults are wildcard patterns (WildcardMatch: case-insensitive, "*" and "?"), matched
// against the name the call was given; "" matches every name. For Rename the target is
// matched (also for Replace, Overwrite and SaveCopy); for Close, and for reads and writes, the name
// the handle was opened under. The handles it hands out refer back to it and must not outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva::test {

// The operations a fault can target and the call log records.
enum class DiskOp {
  kOpenRead,
  kCreateExclusive,
  kErase,
  kRename,
  kCopyPermissions,
  kSaveCopy,
  kReplace,
  kOverwrite,
  kStampOf,
  kGetCurrentDir,
  kChangeDir,
  kFindEntries,
  kClose,
};

// One recorded call: the name given (the source for Rename, Replace, Overwrite and SaveCopy,
// whose target is in `to`) and the
// code the call left pending or returned (0 for success).
struct DiskCall {
  DiskOp op;
  std::string name;
  std::string to;
  uint16_t code;
};

class FaultyHandle;

class FaultyDisk : public DiskInterface {
 public:
  // Fails every call of `op` on a matching name with `code` once `skip` matching calls have
  // gone through. A failed call does nothing on the host (a failed Close still closes).
  void Fail(DiskOp op, const std::string& name, uint16_t code, int skip = 0);
  // Disk full half-way: writes to matching files go through until `limit` bytes have been
  // written to them in total; the write that crosses the limit writes the bytes up to it and
  // then fails with `code`, and every later write fails at once.
  void FailWritesAfter(size_t limit, uint16_t code, const std::string& name = "");
  // Reads of matching files deliver `limit` bytes in total, then fail with `code`.
  void FailReadsAfter(size_t limit, uint16_t code, const std::string& name = "");
  // TimeOfDay returns these values in turn, then the real clock again.
  void QueueTimes(std::vector<double> times);

  // Every call so far, in order.
  const std::vector<DiskCall>& calls() const { return calls_; }
  // The names given to `op`, in order.
  std::vector<std::string> NamesOf(DiskOp op) const;
  // Bytes written through all handles (those refused by a fault not counted).
  size_t bytes_written() const { return bytes_written_; }
  // Handles handed out and not yet closed or destroyed.
  int open_handles() const { return open_handles_; }

  std::unique_ptr<FileHandle> OpenRead(const std::string& path) override;
  std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) override;
  void Erase(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool CopyPermissions(FileHandle& from, FileHandle& to) override;
  void SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                bool may_link) override;
  void Replace(const std::string& from, const std::string& to) override;
  bool Overwrite(const std::string& from, FileHandle* from_file, const std::string& to,
                 const FileStamp& expected) override;
  FileStamp StampOf(const std::string& path) override;
  std::string FileBehind(const std::string& path) override { return real_.FileBehind(path); }
  uint16_t CheckReplaceable(const std::string& path, const std::string& backup) override {
    return real_.CheckReplaceable(path, backup);
  }
  uint16_t HoldDirectory(const std::string& dir) override { return real_.HoldDirectory(dir); }
  void ReleaseDirectory(const std::string& dir) override { real_.ReleaseDirectory(dir); }
  uint16_t HoldOnTheWayUp(const std::string& dir, WayUp way, const std::string& below,
                          bool* held) override {
    return real_.HoldOnTheWayUp(dir, way, below, held);
  }
  std::string ScratchDir() override { return real_.ScratchDir(); }
  void FollowLinks(bool follow) override {
    DiskInterface::FollowLinks(follow);
    real_.FollowLinks(follow);
  }
  void EraseTemporaries() override { real_.EraseTemporaries(); }
  // Ends the process with SIGKILL right after the `count`-th recorded call (0: never).
  void KillAfter(size_t count) { kill_after_ = count; }
  // Runs `action` right after the `count`-th recorded call: an attacker between two steps.
  void AfterCall(size_t count, std::function<void()> action) {
    act_after_ = count;
    action_ = std::move(action);
  }
  std::string GetCurrentDir() override;
  void ChangeDir(const std::string& dir) override;
  int16_t FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) override;
  double TimeOfDay() override;

 private:
  friend class FaultyHandle;
  struct Fault {
    DiskOp op;
    std::string name;
    uint16_t code;
    int skip;
  };
  struct Budget {
    bool active = false;
    std::string name;
    size_t limit = 0;
    size_t used = 0;
    uint16_t code = 0;
  };

  uint16_t Injected(DiskOp op, const std::string& name);  // the fault's code, or 0
  void Record(DiskOp op, const std::string& name, const std::string& to, uint16_t code);
  uint16_t TakeRealResult();  // moves the real disk's pending code here
  std::unique_ptr<FileHandle> Wrap(std::unique_ptr<FileHandle> inner, const std::string& name);
  long HandleRead(FileHandle& inner, const std::string& name, char* buf, size_t n);
  uint16_t HandleWrite(FileHandle& inner, const std::string& name, const char* buf, size_t n);
  uint16_t HandleClose(FileHandle& inner, const std::string& name);

  RealDiskInterface real_;
  std::vector<Fault> faults_;
  Budget write_budget_, read_budget_;
  std::deque<double> times_;
  std::vector<DiskCall> calls_;
  size_t bytes_written_ = 0;
  int open_handles_ = 0;
  size_t act_after_ = 0;
  std::function<void()> action_;
  size_t kill_after_ = 0;
};

}  // namespace korva::test
