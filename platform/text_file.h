// A DOS-style text file over a FileHandle: buffered reads and writes, with failures left
// pending in the disk interface (IOResult semantics).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/char_sets.h"
#include "platform/disk_interface.h"

namespace korva {

class TextFile {
 public:
  explicit TextFile(DiskInterface& disk) : disk_(&disk) {}
  ~TextFile();  // closes without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `path` for reading; failure is left pending.
  void OpenRead(const std::string& path);
  // Creates `path` exclusively for writing; failure is left pending.
  void CreateExclusive(const std::string& path);
  // Binds an already open handle (memory or test) for reading or writing.
  void AttachReader(std::unique_ptr<FileHandle> handle);
  void AttachWriter(std::unique_ptr<FileHandle> handle);
  // Flushes and closes; failure is left pending. A file that is not open is left alone.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // The next character; 26 (Ctrl-Z) once nothing is left, on every further call, or while a
  // failure is pending. A read failure is left pending.
  char ReadChar() {
    if (pos_ < buffer_.size() && !disk_->Pending()) return buffer_[pos_++];
    return ReadCharSlow();
  }
  // True when nothing is left, the next character is Ctrl-Z, or a failure is pending.
  bool Eof() {
    if (pos_ < buffer_.size() && !disk_->Pending()) return buffer_[pos_] == 26;
    return EofSlow();
  }
  // Reads on while the next character is in `members`, appending those characters to `out`;
  // returns how many. Stops before the first other character, at the end, or at a failure.
  size_t TakeRun(const CharSet& members, std::string& out);
  // The same, without keeping the characters.
  size_t SkipRun(const CharSet& members);
  // Buffers `text` for writing; does nothing while a failure is pending.
  void Write(std::string_view text);
  // Writes `count` blanks (same rules as Write).
  void WriteBlanks(size_t count);

 private:
  char ReadCharSlow();
  bool EofSlow();
  bool Fill();  // refills the read buffer; false at the end or on failure
  void Flush();

  DiskInterface* disk_;
  std::unique_ptr<FileHandle> handle_;
  bool writing_ = false;
  bool at_end_ = false;
  std::string buffer_;
  size_t pos_ = 0;  // read position in buffer_
};

}  // namespace korva
