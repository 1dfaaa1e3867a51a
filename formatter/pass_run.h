// One pass, or one run of all passes, between two byte streams: the unit that the engine's
// steps are made of.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/format_state.h"
#include "platform/disk_interface.h"

namespace korva {

// A host with no files, for formatting in memory: it only keeps the pending result code.
class MemoryOnlyDisk : public DiskInterface {
 public:
  std::unique_ptr<FileHandle> OpenRead(const std::string&) override { return Refuse(); }
  std::unique_ptr<FileHandle> CreateExclusive(const std::string&) override { return Refuse(); }
  void Erase(const std::string&) override { Refuse(); }
  void Rename(const std::string&, const std::string&) override { Refuse(); }
  bool CopyPermissions(FileHandle&, FileHandle&) override { return false; }
  void SaveCopy(FileHandle&, const std::string&, std::string*, bool) override { Refuse(); }
  void Replace(const std::string&, const std::string&) override { Refuse(); }
  bool Overwrite(const std::string&, FileHandle*, const std::string&, const FileStamp&) override {
    Refuse();
    return true;
  }
  FileStamp StampOf(const std::string&) override {
    Refuse();
    return {};
  }
  std::string FileBehind(const std::string& path) override { return path; }
  uint16_t CheckReplaceable(const std::string&, const std::string&) override { return 5; }
  std::string ScratchDir() override { return ""; }
  void EraseTemporaries() override {}
  std::string GetCurrentDir() override { return "/"; }
  void ChangeDir(const std::string&) override { Refuse(); }
  int16_t FindEntries(const std::string&, std::vector<DirEntry>*) override { return 18; }
  double TimeOfDay() override { return 0; }

 private:
  std::unique_ptr<FileHandle> Refuse() {
    SetPending(5);
    return nullptr;
  }
};

// How many passes a run makes with `options`: 1, or 3 when it wraps lines.
uint8_t PassCountOf(const FormatOptions& options);

// Runs pass `pass_no` (1 and 3 format, 2 wrap) from `source` to `sink`, with `disk` keeping
// the pending codes; returns the code pending afterwards (0 when all went well). A null
// handle leaves its code pending in `disk` beforehand.
uint16_t RunPassBetween(DiskInterface& disk, std::unique_ptr<FileHandle> source,
                        std::unique_ptr<FileHandle> sink, const FormatOptions& options,
                        uint8_t pass_no);

// Runs pass `pass_no` of a text (1 and 3 format, 2 wrap) over `text` in memory.
std::string RunPassOnText(std::string_view text, const FormatOptions& options, uint8_t pass_no);

// The same over the text that `source` reads (tests give it reads of their own making).
std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no);

// One run of all passes over a program part (what SplitText leaves the passes), with the
// options as they stand (CountCharacters included).
std::string FormatProgramOnce(std::string_view program, const FormatOptions& options);

// One run of all passes over `text` in memory, its notes and Ctrl-Z tail kept, its columns
// counted as the engine counts them, without settling.
std::string FormatOnce(std::string_view text, const FormatOptions& options);

}  // namespace korva
