// Where the texts of one run live while the engine works on them: in memory, or (for a text
// above the in-memory bound) in private files. The engine's steps are written once, against
// this interface; each place does a step its own way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/pass_run.h"
#include "formatter/temporaries.h"
#include "formatter/text_tail.h"
#include "formatter/token_guard.h"
#include "platform/disk_interface.h"

namespace korva {

// The current text, the two places a run writes to, and one that keeps a text across runs
// (the regions' step compares a text with the one it made a round before).
enum Slot { kCurrent, kFirst, kSecond, kKept };
inline constexpr size_t kSlots = 4;

class RunTexts {
 public:
  virtual ~RunTexts() = default;

  // The first step: the program text becomes the current text; the notes after the closing
  // END and the tail after the first Ctrl-Z characters are kept aside. Returns 0 or the code
  // of a failed read.
  virtual uint16_t SplitTail() = 0;
  virtual std::unique_ptr<FileHandle> Read(Slot slot) = 0;
  // Empties `slot` and opens it for writing; null with the code pending on failure.
  virtual std::unique_ptr<FileHandle> Create(Slot slot) = 0;
  // Forgets a scratch text; returns 0 or the code of the failure.
  virtual uint16_t Drop(Slot slot) = 0;
  // The text of kFirst becomes the current one.
  virtual uint16_t Advance() = 0;
  // The current text in LF form, without the Ctrl-Z characters at its end.
  virtual uint16_t ToUnixLineEnds() = 0;
  // The notes and the tail join the current text (the tail behind one Ctrl-Z).
  virtual uint16_t PutTailBack() = 0;
  // Whether the current text is the input byte for byte.
  virtual uint16_t SameAsInput(bool* same) = 0;
  // The token guard between the input and the current text.
  virtual TokenVerdict Guard() = 0;
  // The input's program text, as the first step cut it.
  virtual std::unique_ptr<FileHandle> ReadInput() = 0;

  DiskInterface& disk() { return *disk_; }
  // Whether the input's program text may hold a region left alone; known after SplitTail.
  bool MayKeepRegions() const { return may_keep_regions_; }
  // Whether the input's columns count characters (common/char_columns.h); known after
  // SplitTail.
  bool CountsCharacters() const { return counts_characters_; }
  // Whether the input's program text holds a NUL byte; known after SplitTail.
  bool HoldsNul() const { return holds_nul_; }
  // Whether the input's program text is in a later dialect (dialect.h); known after SplitTail,
  // whose scan decides it.
  bool LaterDialect() const { return later_dialect_; }

 protected:
  explicit RunTexts(DiskInterface& disk) : disk_(&disk) {}

  bool may_keep_regions_ = false;
  bool counts_characters_ = false;
  bool holds_nul_ = false;
  bool later_dialect_ = false;

 private:
  DiskInterface* disk_;
};

// The texts of a run in memory; the input is read in place, never copied.
class MemoryTexts : public RunTexts {
 public:
  explicit MemoryTexts(std::string_view input) : RunTexts(disk_), input_(input) {}
  uint16_t SplitTail() override;
  std::unique_ptr<FileHandle> Read(Slot slot) override;
  std::unique_ptr<FileHandle> Create(Slot slot) override;
  uint16_t Drop(Slot slot) override;
  uint16_t Advance() override;
  uint16_t ToUnixLineEnds() override;
  uint16_t PutTailBack() override;
  uint16_t SameAsInput(bool* same) override;
  TokenVerdict Guard() override;
  std::unique_ptr<FileHandle> ReadInput() override;
  // The current text, moved out when the run owns it.
  std::string TakeCurrent();
  // For a step of its own in memory: the current text; whether the program part is the
  // whole input (no notes, no tail); `text` written to a scratch slot.
  std::string_view Current() const { return current_; }
  bool WholeProgram() const { return program_.size() == input_.size(); }
  void Put(Slot slot, std::string text) { scratch_[slot] = std::move(text); }

 private:
  void SetCurrent(std::string text);

  MemoryOnlyDisk disk_;
  std::string_view input_;
  std::string_view program_;
  std::string_view notes_;
  std::string_view tail_;
  std::string_view current_;  // into input_ or owned_
  std::string owned_;
  std::array<std::string, kSlots> scratch_;  // all but kCurrent
};

// The texts of a run in private files of `dir`; the source file is only read, always through
// the one open of it (`opened`, or the first step's), never by its name again.
class FileTexts : public RunTexts {
 public:
  FileTexts(DiskInterface& disk, std::string source, std::string dir,
            std::unique_ptr<FileHandle> opened = nullptr)
      : RunTexts(disk),
        dir_hold_(disk, DirName(dir + "x"), &hold_code_),
        temps_(disk),
        source_(std::move(source)),
        dir_(std::move(dir)),
        source_file_(std::move(opened)) {}
  uint16_t SplitTail() override;
  std::unique_ptr<FileHandle> Read(Slot slot) override;
  std::unique_ptr<FileHandle> Create(Slot slot) override;
  uint16_t Drop(Slot slot) override;
  uint16_t Advance() override;
  uint16_t ToUnixLineEnds() override;
  uint16_t PutTailBack() override;
  uint16_t SameAsInput(bool* same) override;
  TokenVerdict Guard() override;
  std::unique_ptr<FileHandle> ReadInput() override;
  // The source as the first step opened it; not valid when a later step found another file
  // or another text under its name.
  const FileStamp& stamp() const { return stamp_; }
  // The private file of the current text, now the caller's to install or erase; `*made` gets
  // the file as it was created (which file the name held then), `*open` the file itself, open
  // (null where the host gives no reader of its own).
  std::string TakeCurrent(FileStamp* made, std::unique_ptr<FileHandle>* open);
  // The source's one open, for a caller that reads the text again (null before SplitTail).
  std::unique_ptr<FileHandle> TakeSource() { return std::move(source_file_); }
  // The hold of the private files' directory, for as long as the caller keeps a file in it.
  DirectoryHold TakeHold() { return std::move(dir_hold_); }

 private:
  // A reader of the source from its start, through the open file. Only a host that gives no
  // further reader opens the name again; a file that is not the one first read makes the
  // stamp invalid then, so that the text is never installed in its place.
  std::unique_ptr<FileHandle> OpenSource();
  // The bytes [begin, end) of the source, read again.
  std::unique_ptr<FileHandle> SourceRange(int64_t begin, int64_t end);
  // A reader of the private file of `slot` from its start, through the open that wrote it;
  // only a host that gives no further reader opens its name again.
  std::unique_ptr<FileHandle> ReadBack(Slot slot);
  // The text of `from` rewritten by `copy` becomes the current one.
  template <typename Copy>
  uint16_t Rewrite(Copy copy);

  // The private files' directory, held from the start, so that each is made, read and erased
  // in the directory opened then; the first step fails with the code of a failed hold.
  uint16_t hold_code_ = 0;
  DirectoryHold dir_hold_;  // outlives temps_, whose end erases what is left
  Temporaries temps_;
  std::string source_;
  std::string dir_;
  std::unique_ptr<FileHandle> source_file_;  // held open for every read of the source
  FileStamp stamp_;
  TextCuts cuts_;                          // where the source's program part, notes and tail lie
  std::array<std::string, kSlots> names_;  // kCurrent is source_ until a run changes the text
  std::array<FileStamp, kSlots> made_;     // each private file as it was created
  std::array<std::unique_ptr<FileHandle>, kSlots> open_;  // each private file, open to be read
};

}  // namespace korva
