// The host layer: every service of the operating system that the program uses,
// behind one interface so that tests can swap it (and inject faults).
//
// Operations that DOS reports through IOResult leave their code pending here
// (0 on success); `IoResult` reads and clears it. While a code is pending,
// text-file reads yield the end of input and writes do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_registry.h"
#ifndef _WIN32
#include "platform/posix/at_path.h"
#endif

namespace korva {

class TextFile;
#ifdef _WIN32
struct EntryPath;
#endif

// What tells one file's contents apart from another's: while device, inode, size and
// modification time agree, it is the same file, unchanged. `valid` is false for memory.
struct FileStamp {
  bool valid = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  uint32_t links = 0;  // its number of names; not part of the comparison
  bool SameFile(const FileStamp& other) const {
    return valid && other.valid && device == other.device && inode == other.inode &&
           size == other.size && mtime_ns == other.mtime_ns;
  }
};

// One open file: raw, unbuffered byte transfer. Codes are DOS codes.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // The identity of the open file; not valid for a handle over memory.
  virtual FileStamp Stamp() { return {}; }
  // Reads up to `n` bytes into `buf`; returns the count, 0 at the end, or -code on failure.
  virtual long Read(char* buf, size_t n) = 0;
  // Writes all `n` bytes; returns 0, or the DOS code of the failure.
  virtual uint16_t Write(const char* buf, size_t n) = 0;
  // Closes the file; returns 0 or the DOS code of the failure.
  virtual uint16_t Close() = 0;
  // A further reader of this very open file from its first byte, with a position of its own
  // (this handle's is left alone), whatever its name leads to by now; null where the host
  // gives none (the caller opens the name again then, and checks what it got).
  virtual std::unique_ptr<FileHandle> ReadAgain() { return nullptr; }
  // Starts writing what was written to the device, without waiting for it, where the host
  // can: a file system that would do it when a rename puts the file in another's place (ext4)
  // then finds it done, and the rename stays short.
  virtual void StartWriteBack() {}
};

// An entry of a directory search.
// How a search that goes up from a directory opens each directory on its way.
enum class WayUp {
  kAsNamed,   // by its path, as the user named it (links on the way followed)
  kCurrent,   // the current directory, which the path names
  kParentOf,  // as the parent (the "..") of a held directory, whatever the path leads to by now
};

struct DirEntry {
  std::string name;     // as the host spells it
  int64_t size = 0;     // 0 for a directory
  bool regular = true;  // a regular file, or a link to one: something to format
  bool link = false;    // a symbolic link
};

// File names reach the host exactly as given: a name found by the directory search may hold
// a "\" of its own. Paths the user wrote go through HostPath first (ChangeDir does it itself).
class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // Opens `path` for reading; on failure returns null and leaves the code pending.
  virtual std::unique_ptr<FileHandle> OpenRead(const std::string& path) = 0;
  // Creates `path` exclusively (O_CREAT|O_EXCL, never through a symbolic link), mode 0600,
  // open for writing and, where the host can, for reading back through ReadAgain; on failure
  // returns null and leaves the code pending (5 when it exists).
  virtual std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) = 0;
  // Creates a private file in `dir` ("" for the current directory, else with its "/") under
  // a fresh unpredictable name in the look of "KORVA.$$$" (CreateExclusive); a name that is
  // taken already is retried with another. `*path` gets its path; on failure returns null
  // and leaves the code pending.
  std::unique_ptr<FileHandle> CreateTemporary(const std::string& dir, std::string* path);
  // Erases a file; failure leaves its code pending.
  virtual void Erase(const std::string& path) = 0;
  // Renames, never replacing an existing target (code 5 then); failure leaves its code pending.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives the open file `to` what the open file `from` grants, through the descriptors alone:
  // owner and group where the run may set them, the permission bits (setuid and setgid only
  // when owner and group were kept) and the extended attributes (so ACLs). Returns true when
  // `to` has the owner, group and permission bits of `from`; a file that lacks them must not
  // take its place. Nothing is left pending.
  virtual bool CopyPermissions(FileHandle& from, FileHandle& to) = 0;
  // Gives the file open as `source` a further private name in `dir` (as CreateTemporary;
  // `*to` gets it), never replacing: a hard link to the open file itself, or where the host
  // cannot link or `may_link` is false an exclusive copy of its bytes that gets what
  // CopyPermissions gives. Failure leaves its code pending and no such file.
  virtual void SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                        bool may_link) = 0;
  // Gives the file open as `source` the name `name` where no entry has that name: one hard
  // link to the open file itself, after the turn that SaveCopy takes. False, with nothing
  // pending, when the name is taken or cannot be linked: SaveCopy and Replace then do it in
  // two steps.
  virtual bool LinkAsNew(FileHandle& source, const std::string& name);
  // Puts the file `from` in the place of `to` in one step, replacing the entry `to` names
  // (a symbolic link there is replaced, never followed); failure leaves its code pending and
  // both as they were.
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  // Writes the bytes of `from` over the file `to` in place, so that all its names see them.
  // `from_file`, where given, is `from` open (a reader of its own, see ReadAgain): the bytes
  // are read through it, and the name `from` is not opened. Neither name is followed through
  // a symbolic link, and `to` must still be the file `expected` describes (device and
  // inode): else nothing is written and false is returned. Failure of the rewrite leaves its
  // code pending.
  virtual bool Overwrite(const std::string& from, FileHandle* from_file, const std::string& to,
                         const FileStamp& expected) = 0;
  // The identity of the file `path` leads to; in a held directory of the entry itself, a
  // symbolic link giving its own. Failure leaves its code pending.
  virtual FileStamp StampOf(const std::string& path) = 0;
  // The path of the file that the symbolic link `path` leads to, or `path` itself when it is no
  // link; failure (a dangling link) leaves its code pending.
  virtual std::string FileBehind(const std::string& path) = 0;
  // 0 when a run could put a new file in the place of the file `path` (no link: see
  // FileBehind) and give the old one the name `backup`: this user may write the file, its
  // directory takes new files and lets this user replace it, and `backup` (in the current
  // directory or beside `path`) can be given, replacing what it names; else the code that run
  // would meet.
  virtual uint16_t CheckReplaceable(const std::string& path, const std::string& backup) = 0;
  // Opens the directory `dir` (as DirName spells it: "." for the current one) and holds it
  // until the matching ReleaseDirectory: meanwhile every operation on a path in `dir` works
  // relative to the directory opened now, whatever is put under its name, and opens no file
  // in it through a symbolic link. Holds of one directory nest. Returns 0 or the code of the
  // failed open (a directory that is gone, or that became a symbolic link on the way). The
  // scratch directory (as ScratchDir spells it) is the user's own setting: the directories
  // on its way are taken as named, and only its own name is never followed.
  virtual uint16_t HoldDirectory(const std::string& dir);
  virtual void ReleaseDirectory(const std::string& dir);
  // Holds `dir`, a directory on a search that goes up, opened as `way` says (kParentOf: the
  // parent of the held directory `below`); then as HoldDirectory, a directory held already
  // being taken as it is. A host that holds no directory this way sets `*held` to false and
  // leaves `dir` to its path. Returns 0 or the code of the failed open.
  virtual uint16_t HoldOnTheWayUp(const std::string& dir, WayUp way, const std::string& below,
                                  bool* held);
  // A directory for private temporary files of texts that have no directory of their own.
  virtual std::string ScratchDir() = 0;
  // Erases every file that CreateExclusive made and that was neither erased nor renamed
  // since; writes nothing and leaves nothing pending.
  virtual void EraseTemporaries() = 0;
  // The current directory as the host spells it; failure leaves its code pending.
  virtual std::string GetCurrentDir() = 0;
  // Makes `dir` current ("\" read as "/"); an empty text changes nothing; a leading
  // drive letter and colon fail with code 15. Failure leaves its code pending.
  virtual void ChangeDir(const std::string& dir) = 0;
  // Entries of the current directory (not "." and "..") whose names match the wildcard
  // `pattern` without regard to case, in ascending byte order of their names.
  // Returns 0, 18 when nothing matches, or the DOS code of a failure (not pending).
  virtual int16_t FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) = 0;
  // Local wall-clock time of day in seconds since midnight, with hundredths.
  virtual double TimeOfDay() = 0;
  // The size of the entry spelled exactly `name` in the current directory, as the directory
  // search gives it (0 for a directory, and when there is no such entry). The default asks
  // FindEntries; a host may answer without reading the whole directory.
  virtual int64_t EntrySize(const std::string& name);

  // A disk for one task of a pool of threads: the same host and temporary files (the clean-up
  // of either erases them), with a pending code, held directories and readers of its own, and
  // whose relative names are taken in the directory `dir` (a handle that stays the caller's;
  // -1 for the current directory) instead of the current one. Null where the host keeps no
  // such tasks: the files are then formatted one after another.
  virtual std::unique_ptr<DiskInterface> ForTask(intptr_t dir);

  // Whether a name may lead through a symbolic link to the file it names (so on the command
  // line). A walk of a tree says no: a link swapped in after the listing then opens nothing
  // (OpenRead fails) and FileBehind gives the name itself.
  virtual void FollowLinks(bool follow) { follow_links_ = follow; }
  bool FollowsLinks() const { return follow_links_; }

  // Reads the pending result code and clears it.
  uint16_t IoResult() {
    uint16_t code = pending_;
    pending_ = 0;
    return code;
  }
  // The same, or `fallback` when nothing was pending (a call that failed without a code).
  uint16_t IoResultOr(uint16_t fallback) {
    uint16_t code = IoResult();
    return code != 0 ? code : fallback;
  }
  // True while a failure waits to be read.
  bool Pending() const { return pending_ != 0; }
  // Records a failure; the first one stays until it is read. The text files open for
  // reading stop handing out buffered characters at once.
  void SetPending(uint16_t code);
  // A text file open for reading registers here, so that its per-character reads need not
  // look at the pending code each time; it leaves before it closes.
  void AddReader(TextFile* file) { readers_.push_back(file); }
  void RemoveReader(TextFile* file) { std::erase(readers_, file); }

 private:
  uint16_t pending_ = 0;
  bool follow_links_ = true;
  std::vector<TextFile*> readers_;
};

// A directory held for as long as it lives (see HoldDirectory).
class DirectoryHold {
 public:
  DirectoryHold() = default;
  // Holds `dir` of `disk`; `*code` gets the code of the failed open (0 when held).
  DirectoryHold(DiskInterface& disk, std::string dir, uint16_t* code);
  // Holds `dir` on a way up (see HoldOnTheWayUp); `*code` gets the code of the failed open.
  static DirectoryHold OnTheWayUp(DiskInterface& disk, std::string dir, WayUp way,
                                  const std::string& below, uint16_t* code);
  ~DirectoryHold();
  DirectoryHold(DirectoryHold&& other) noexcept;
  DirectoryHold& operator=(DirectoryHold&& other) noexcept;
  // Whether a directory is held (a host may hold none).
  bool Held() const { return disk_ != nullptr; }

 private:
  DiskInterface* disk_ = nullptr;
  std::string dir_;
};

// The disk interface of the real host.
class RealDiskInterface : public DiskInterface {
 public:
  std::unique_ptr<FileHandle> OpenRead(const std::string& path) override;
  std::unique_ptr<FileHandle> CreateExclusive(const std::string& path) override;
  void Erase(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool CopyPermissions(FileHandle& from, FileHandle& to) override;
  void SaveCopy(FileHandle& source, const std::string& dir, std::string* to,
                bool may_link) override;
#ifndef _WIN32
  bool LinkAsNew(FileHandle& source, const std::string& name) override;
#endif
  void Replace(const std::string& from, const std::string& to) override;
  bool Overwrite(const std::string& from, FileHandle* from_file, const std::string& to,
                 const FileStamp& expected) override;
  FileStamp StampOf(const std::string& path) override;
  std::string FileBehind(const std::string& path) override;
  uint16_t CheckReplaceable(const std::string& path, const std::string& backup) override;
  uint16_t HoldDirectory(const std::string& dir) override;
  void ReleaseDirectory(const std::string& dir) override;
#ifndef _WIN32
  uint16_t HoldOnTheWayUp(const std::string& dir, WayUp way, const std::string& below,
                          bool* held) override;
#endif
  std::string ScratchDir() override;
  void EraseTemporaries() override;
  std::string GetCurrentDir() override;
  void ChangeDir(const std::string& dir) override;
  int16_t FindEntries(const std::string& pattern, std::vector<DirEntry>* entries) override;
  double TimeOfDay() override;
  int64_t EntrySize(const std::string& name) override;
  std::unique_ptr<DiskInterface> ForTask(intptr_t dir) override;
  ~RealDiskInterface() override;

  // From now on SIGINT, SIGTERM and SIGHUP erase the temporary files of this interface, write
  // `message` to the descriptor `console_fd` and end the process with `status`. One interface
  // per process can own these signals; it must outlive them (main's does).
  void EraseTemporariesOnSignals(const std::string& message, int console_fd, int status);

 private:
  // A directory held open: the host's descriptor or handle, and how many holds it has.
  struct Held {
    intptr_t handle = -1;
    int count = 0;
  };
  // The held directory that `path` lies in, or -1 when its directory is not held.
  intptr_t HeldHandle(const std::string& path) const;
#ifndef _WIN32
  // Where the *at calls find `path`: relative to its held directory, or by the whole path.
  AtPath Locate(const std::string& path) const;
  // The same, and a path below a held directory (not in it) relative to the nearest held one
  // on its way: what a file names from its own directory ("words/MINE.TXT").
  AtPath LocateBelow(const std::string& path) const;
  // Holds `dir` (HoldDirectory), opened by `open` (a descriptor, or -1 with errno set) unless
  // it is held already; `step` names the open for the step hook.
  template <typename Open>
  uint16_t HoldOpened(const std::string& dir, const char* step, Open open);
#else
  // Where the native calls find `path`: relative to its held directory, or by the whole
  // path; false, with the code pending, for a name the host cannot have.
  bool Locate(const std::string& path, EntryPath* at);
  // The same for the two names of a move, whose directories `*holds` hold meanwhile.
  bool LocateMove(const std::string& from, const std::string& to, std::vector<DirectoryHold>* holds,
                  EntryPath* at_from, EntryPath* at_to);
#endif

  TempRegistry temps_;
  std::map<std::string, Held> held_;
  // The registry of the run's temporary files: a task's is the one of the disk it was made from.
  TempRegistry& Temps() {
    return shared_temps_ != nullptr ? *shared_temps_ : temps_;
  }
  TempRegistry* shared_temps_ = nullptr;
#ifndef _WIN32
  // The directory that relative names are in: a task's own, else the current one (AT_FDCWD).
  int Base() const;
  // The directory descriptor the registry notes a file at `at` under (-1: by its path).
  int RegistryDir(const AtPath& at) const;
  int base_ = -1;  // a task's directory; -1: the current one
#else
  // `path` as the Win32 calls take it: a relative one of a task lies in the task's directory.
  std::string InBase(const std::string& path) const;
  intptr_t base_ = -1;     // a task's directory handle; -1: the current directory
  std::string base_path_;  // its path, with its last "\"
#endif
};

// Maps an errno value to its DOS code; `writing` picks 101 over 100 for EIO.
uint16_t DosCodeFromErrno(int err, bool writing);

// Turns every "\" into "/", the form the host understands.
std::string HostPath(const std::string& path);

// True when `path` begins with a drive letter and a colon.
bool HasDrivePrefix(const std::string& path);

// DOS wildcard match of `name` against `pattern`, without regard to case: each is split at
// its last full stop; "*" matches any run within its part, "?" one character (a UTF-8
// sequence is one) or nothing once the part has ended.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// The command-line words as the host gives them, never cut nor split again (a name may hold
// blanks), without the empty ones.
std::vector<std::string> ArgumentWords(const std::vector<std::string>& argv_words);

// A file handle over memory, for in-memory formatting: reads `input`.
std::unique_ptr<FileHandle> MemoryReader(std::string input);
// The same over a text that outlives the handle, read without copying it.
std::unique_ptr<FileHandle> ViewReader(std::string_view text);
// A file handle over memory: appends everything written to `*output`.
std::unique_ptr<FileHandle> MemoryWriter(std::string* output);

}  // namespace korva
