// Formatting one file in place: every pass writes a private temporary file, and the source
// name changes once, in one step, after the old text got its backup name.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "formatter/format_state.h"
#include "formatter/token_guard.h"
#include "platform/disk_interface.h"

namespace korva {

// What the files of one run share.
struct FormatContext {
  DiskInterface& Disk;
  std::set<std::string> WrittenBackups;  // backups this run wrote; never erased again
  bool UnixLineEnds = false;             // LF line breaks and no final Ctrl-Z
  std::string ScratchDir;  // with its "/": where FormatToTemporary writes ("" the current one)
};

// A host with no files, for formatting in memory: it only keeps the pending result code.
class MemoryOnlyDisk : public DiskInterface {
 public:
  std::unique_ptr<FileHandle> OpenRead(const std::string&) override { return Refuse(); }
  std::unique_ptr<FileHandle> CreateExclusive(const std::string&) override { return Refuse(); }
  void Erase(const std::string&) override { Refuse(); }
  void Rename(const std::string&, const std::string&) override { Refuse(); }
  void CopyPermissions(const std::string&, const std::string&) override { Refuse(); }
  void SaveCopy(FileHandle&, const std::string&, bool) override { Refuse(); }
  void Replace(const std::string&, const std::string&) override { Refuse(); }
  void Overwrite(const std::string&, const std::string&) override { Refuse(); }
  FileStamp StampOf(const std::string&) override {
    Refuse();
    return {};
  }
  std::string FileBehind(const std::string& path) override { return path; }
  uint16_t CheckReplaceable(const std::string&) override { return 5; }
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

// How a formatted file ended.
enum class FileOutcome {
  kReplaced,          // the old text is the backup, the formatted text under the name
  kUnchanged,         // the text was already formatted: nothing was touched
  kChangedMeanwhile,  // the file changed after it was read: left alone
  kRefused,           // the token guard found other tokens in the result: left alone
};

// Compares the tokens of the files `before` and `after`; a failed open or read gives its code
// in `io_error`.
TokenVerdict CompareFileTokens(DiskInterface& disk, const std::string& before,
                               const std::string& after);

// A temporary-file name unique to this run and call, in the look of "KORVA.$$$".
std::string MakeTempName();

// The backup name: "TEST.PAS" gives "TEST.BAK"; a name without a three-character extension
// keeps its whole name ("TEST.PA.BAK", "TEST.BAK" for "TEST").
std::string BackupNameOf(const std::string& source_name);

// Formats `source_name` of the current directory in place; returns 0 or the code of the file
// operation that failed, and how the file ended in `*outcome`. After a failure the source and
// its backup are as they were and no temporary file remains. A result whose tokens differ
// from the source's replaces nothing: the outcome is kRefused, and `*verdict` tells the line
// where they part.
uint16_t FormatFile(FormatContext& context, const std::string& source_name,
                    const FormatOptions& options, FileOutcome* outcome = nullptr,
                    TokenVerdict* verdict = nullptr);

// Runs all passes of `source_name` (and the line-end conversion the context asks for) into a
// temporary file of `context.ScratchDir`, whose name goes to `*result` for the caller to read
// and erase; returns 0 or the code of the failure (nothing left behind then).
uint16_t FormatToTemporary(FormatContext& context, const std::string& source_name,
                           const FormatOptions& options, std::string* result);

// How many passes a run makes with `options`: 1, or 3 when it wraps lines.
uint8_t PassCountOf(const FormatOptions& options);

// Runs pass `pass_no` (1 and 3 format, 2 wrap) from `source` to `sink`, with `disk` keeping
// the pending codes; returns the code pending afterwards (0 when all went well). A null
// handle leaves its code pending in `disk` beforehand.
uint16_t RunPassBetween(DiskInterface& disk, std::unique_ptr<FileHandle> source,
                        std::unique_ptr<FileHandle> sink, const FormatOptions& options,
                        uint8_t pass_no);

// Runs pass `pass_no` of a file (1 and 3 format, 2 wrap) over `text` in memory.
std::string RunPassOnText(std::string_view text, const FormatOptions& options, uint8_t pass_no);

// The same over the text that `source` reads (tests give it reads of their own making).
std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no);

// One run of all passes of FormatFile over `text` in memory, as the rules give it.
std::string FormatOnce(std::string_view text, const FormatOptions& options);

// The same over the program part of a text (SplitText): all passes, nothing kept aside.
std::string FormatProgramOnce(std::string_view program, const FormatOptions& options);

// Formats `text` in memory as FormatFile does, repeated runs included; returns the formatted
// text, or `text` itself when it does not settle.
std::string FormatText(const std::string& text, const FormatOptions& options);

}  // namespace korva
