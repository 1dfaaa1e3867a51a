/*
 * Runs disk operations on the host through a real disk while failing chosen ones and logging
 * calls. Most operations go the same way: Injected looks for a fault, a nonzero code is set
 * pending in place of the host call, otherwise the host call runs and TakeRealResult fetches its
 * code, and Record comes last. Opened handles are wrapped in FaultyHandle, which sends reads,
 * writes and closes back to the disk, where byte budgets and close faults apply.
 */
#include "support/faulty_disk.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace korva::test {

namespace {

bool NameMatches(const std::string& pattern, const std::string& name) {
  return pattern.empty() || WildcardMatch(pattern, name);
}

}  // namespace

// Passes every transfer through the disk, which applies the budgets.
class FaultyHandle : public FileHandle {
 public:
  // Counts as open from here until the first Close or, without one, the destructor; closed_ keeps
  // the two from both subtracting.
  FaultyHandle(FaultyDisk* disk, std::unique_ptr<FileHandle> inner, std::string name)
      : disk_(disk), inner_(std::move(inner)), name_(std::move(name)) {
    ++disk_->open_handles_;
  }
  ~FaultyHandle() override {
    if (!closed_) --disk_->open_handles_;
  }
  long Read(char* buf, size_t n) override { return disk_->HandleRead(*inner_, name_, buf, n); }
  uint16_t Write(const char* buf, size_t n) override {
    return disk_->HandleWrite(*inner_, name_, buf, n);
  }
  FileStamp Stamp() override { return inner_->Stamp(); }
  // The second handle keeps the name, so it draws on the same read budget and matches the same
  // close faults, and it counts as one more open handle.
  std::unique_ptr<FileHandle> ReadAgain() override {
    std::unique_ptr<FileHandle> again = inner_->ReadAgain();
    if (again == nullptr) return again;
    return std::make_unique<FaultyHandle>(disk_, std::move(again), name_);
  }
  FileHandle& inner() { return *inner_; }
  const std::string& name() const { return name_; }
  uint16_t Close() override {
    // A repeated Close returns 0 without reaching the host, the faults or the log.
    if (closed_) return 0;
    closed_ = true;
    --disk_->open_handles_;
    return disk_->HandleClose(*inner_, name_);
  }

 private:
  FaultyDisk* disk_;
  std::unique_ptr<FileHandle> inner_;
  std::string name_;
  bool closed_ = false;
};

void FaultyDisk::Fail(DiskOp op, const std::string& name, uint16_t code, int skip) {
  faults_.push_back({op, name, code, skip});
}

void FaultyDisk::FailWritesAfter(size_t limit, uint16_t code, const std::string& name) {
  // Replaces an earlier write budget and counts from zero: bytes written before this call don't
  // use up the limit.
  write_budget_ = {true, name, limit, 0, code};
}

void FaultyDisk::FailReadsAfter(size_t limit, uint16_t code, const std::string& name) {
  read_budget_ = {true, name, limit, 0, code};
}

void FaultyDisk::QueueTimes(std::vector<double> times) {
  times_.insert(times_.end(), times.begin(), times.end());
}

std::vector<std::string> FaultyDisk::NamesOf(DiskOp op) const {
  std::vector<std::string> names;
  for (const DiskCall& call : calls_) {
    if (call.op == op) names.push_back(call.name);
  }
  return names;
}

// A matching fault with skips left uses one up and the search goes on, so one call can count down
// several faults; the first with none left decides. With a skip of 2, calls one and two pass and
// the third and later ones fail, as a fault stays in the list.
uint16_t FaultyDisk::Injected(DiskOp op, const std::string& name) {
  for (Fault& fault : faults_) {
    if (fault.op != op || !NameMatches(fault.name, name)) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    return fault.code;
  }
  return 0;
}

// Called once the operation is over, so an action or kill set for count 3 finds the third call's
// work done on the host.
void FaultyDisk::Record(DiskOp op, const std::string& name, const std::string& to, uint16_t code) {
  calls_.push_back({op, name, to, code});
  if (act_after_ != 0 && calls_.size() == act_after_) action_();
  if (kill_after_ != 0 && calls_.size() == kill_after_) {
#ifdef _WIN32
    std::_Exit(137);  // as abrupt as a kill: no clean-up runs
#else
    ::kill(::getpid(), SIGKILL);
#endif
  }
}

// Only a nonzero code is passed on; a success leaves this disk's pending code as it was.
uint16_t FaultyDisk::TakeRealResult() {
  uint16_t code = real_.IoResult();
  if (code != 0) SetPending(code);
  return code;
}

std::unique_ptr<FileHandle> FaultyDisk::Wrap(std::unique_ptr<FileHandle> inner,
                                             const std::string& name) {
  if (!inner) return nullptr;
  return std::make_unique<FaultyHandle>(this, std::move(inner), name);
}

std::unique_ptr<FileHandle> FaultyDisk::OpenRead(const std::string& path) {
  uint16_t code = Injected(DiskOp::kOpenRead, path);
  std::unique_ptr<FileHandle> handle;
  if (code != 0) {
    SetPending(code);
  } else {
    handle = real_.OpenRead(path);
    code = TakeRealResult();
  }
  Record(DiskOp::kOpenRead, path, "", code);
  return Wrap(std::move(handle), path);
}

std::unique_ptr<FileHandle> FaultyDisk::CreateExclusive(const std::string& path) {
  uint16_t code = Injected(DiskOp::kCreateExclusive, path);
  std::unique_ptr<FileHandle> handle;
  if (code != 0) {
    SetPending(code);
  } else {
    handle = real_.CreateExclusive(path);
    code = TakeRealResult();
  }
  Record(DiskOp::kCreateExclusive, path, "", code);
  return Wrap(std::move(handle), path);
}

void FaultyDisk::Erase(const std::string& path) {
  uint16_t code = Injected(DiskOp::kErase, path);
  if (code != 0) {
    SetPending(code);
  } else {
    real_.Erase(path);
    code = TakeRealResult();
  }
  Record(DiskOp::kErase, path, "", code);
}

void FaultyDisk::Rename(const std::string& from, const std::string& to) {
  uint16_t code = Injected(DiskOp::kRename, to);
  if (code != 0) {
    SetPending(code);
  } else {
    real_.Rename(from, to);
    code = TakeRealResult();
  }
  Record(DiskOp::kRename, from, to, code);
}

// Both handles must be wrappers made by this class, as the casts are unchecked. Failure shows only
// in the result: no code is set pending, and a false from the host is logged with code 0.
bool FaultyDisk::CopyPermissions(FileHandle& from, FileHandle& to) {
  auto& source = static_cast<FaultyHandle&>(from);
  auto& target = static_cast<FaultyHandle&>(to);
  uint16_t code = Injected(DiskOp::kCopyPermissions, target.name());
  bool kept = code == 0 && real_.CopyPermissions(source.inner(), target.inner());
  Record(DiskOp::kCopyPermissions, source.name(), target.name(), code);
  return kept;
}

void FaultyDisk::SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                          bool may_link) {
  auto& handle = static_cast<FaultyHandle&>(source);
  real_.SaveCopy(handle.inner(), dir, to, may_link);
  uint16_t code = TakeRealResult();
  // The name is the host's choice: a fault on it undoes the copy that was made.
  if (code == 0) {
    code = Injected(DiskOp::kSaveCopy, *to);
    if (code != 0) {
      real_.Erase(*to);
      // Takes the result of the clean-up erase, so that a later TakeRealResult doesn't mistake it
      // for its own call's.
      real_.IoResult();
      SetPending(code);
    }
  }
  Record(DiskOp::kSaveCopy, handle.name(), *to, code);
}

void FaultyDisk::Replace(const std::string& from, const std::string& to) {
  uint16_t code = Injected(DiskOp::kReplace, to);
  if (code != 0) {
    SetPending(code);
  } else {
    real_.Replace(from, to);
    code = TakeRealResult();
  }
  Record(DiskOp::kReplace, from, to, code);
}

bool FaultyDisk::Overwrite(const std::string& from, FileHandle* from_file, const std::string& to,
                           const FileStamp& expected) {
  uint16_t code = Injected(DiskOp::kOverwrite, to);
  // Stays true when a fault strikes, so the caller learns of that failure from the pending code,
  // not from this result.
  bool same = true;
  if (code != 0) {
    SetPending(code);
  } else {
    // The real disk reads the file through the handle it made, not this one's wrapper.
    auto* wrapped = dynamic_cast<FaultyHandle*>(from_file);
    same = real_.Overwrite(from, wrapped != nullptr ? &wrapped->inner() : from_file, to, expected);
    code = TakeRealResult();
  }
  Record(DiskOp::kOverwrite, from, to, code);
  return same;
}

FileStamp FaultyDisk::StampOf(const std::string& path) {
  uint16_t code = Injected(DiskOp::kStampOf, path);
  FileStamp stamp;
  if (code != 0) {
    SetPending(code);
  } else {
    stamp = real_.StampOf(path);
    code = TakeRealResult();
  }
  Record(DiskOp::kStampOf, path, "", code);
  return stamp;
}

std::string FaultyDisk::GetCurrentDir() {
  uint16_t code = Injected(DiskOp::kGetCurrentDir, "");
  std::string dir;
  if (code != 0) {
    SetPending(code);
  } else {
    dir = real_.GetCurrentDir();
    code = TakeRealResult();
  }
  Record(DiskOp::kGetCurrentDir, dir, "", code);
  return dir;
}

void FaultyDisk::ChangeDir(const std::string& dir) {
  uint16_t code = Injected(DiskOp::kChangeDir, dir);
  if (code != 0) {
    SetPending(code);
  } else {
    real_.ChangeDir(dir);
    code = TakeRealResult();
  }
  Record(DiskOp::kChangeDir, dir, "", code);
}

int16_t FaultyDisk::FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) {
  uint16_t code = Injected(DiskOp::kFindEntries, pattern);
  // The code is returned here, not set pending; a fault also empties the list, so no entries of an
  // earlier search remain.
  int16_t result = static_cast<int16_t>(code);
  if (code != 0) {
    entries->clear();
  } else {
    result = real_.FindEntries(pattern, entries);
  }
  Record(DiskOp::kFindEntries, pattern, "", static_cast<uint16_t>(result));
  return result;
}

double FaultyDisk::TimeOfDay() {
  // Not logged, so clock reads don't move the counts that KillAfter and AfterCall wait for.
  if (times_.empty()) return real_.TimeOfDay();
  double time = times_.front();
  times_.pop_front();
  return time;
}

long FaultyDisk::HandleRead(FileHandle& inner, const std::string& name, char* buf, size_t n) {
  if (!read_budget_.active || !NameMatches(read_budget_.name, name)) return inner.Read(buf, n);
  // With a limit of 10 and a long enough file, two reads of 8 deliver 8 and then 2 bytes, and a
  // third returns the code negated. Only bytes delivered are charged.
  size_t left = read_budget_.limit - read_budget_.used;
  if (left == 0) return -static_cast<long>(read_budget_.code);
  long got = inner.Read(buf, std::min(n, left));
  if (got > 0) read_budget_.used += static_cast<size_t>(got);
  return got;
}

uint16_t FaultyDisk::HandleWrite(FileHandle& inner, const std::string& name, const char* buf,
                                 size_t n) {
  if (!write_budget_.active || !NameMatches(write_budget_.name, name)) {
    uint16_t code = inner.Write(buf, n);
    if (code == 0) bytes_written_ += n;
    return code;
  }
  // With a limit of 10, two writes of 6 put down 6 and then 4 bytes; the second returns the code
  // although its 4 bytes went through. Later writes find nothing left and fail without a host
  // call.
  size_t left = write_budget_.limit - write_budget_.used;
  size_t part = std::min(n, left);
  if (part > 0) {
    uint16_t code = inner.Write(buf, part);
    if (code != 0) return code;
    write_budget_.used += part;
    bytes_written_ += part;
  }
  return part == n ? 0 : write_budget_.code;
}

uint16_t FaultyDisk::HandleClose(FileHandle& inner, const std::string& name) {
  // The host handle is closed before faults are looked up, so an injected code reports a failure
  // on a handle that has been closed; it takes the place of the host's own code.
  uint16_t code = inner.Close();
  uint16_t injected = Injected(DiskOp::kClose, name);
  if (injected != 0) code = injected;
  Record(DiskOp::kClose, name, "", code);
  return code;
}

}  // namespace korva::test
