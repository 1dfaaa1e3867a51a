// Formatting one file in place, in one pass or three, with its backup and temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "formatter/format_state.h"
#include "platform/disk_interface.h"

namespace korva {

// What the files of one run share.
struct FormatContext {
  DiskInterface& Disk;
  std::string TempName;                  // the run's private temporary file
  std::set<std::string> WrittenBackups;  // backups this run wrote; never erased again
};

// A temporary-file name unique to this run, in the look of "KORVA.$$$".
std::string MakeTempName();

// The backup name: "TEST.PAS" gives "TEST.BAK"; a name without a three-character extension
// keeps its whole name ("TEST.PA.BAK", "TEST.BAK" for "TEST").
std::string BackupNameOf(const std::string& source_name);

// Formats `source_name` of the current directory in place; returns 0 or the code of the file
// operation that failed. A failed write ends the program through Report.
uint16_t FormatFile(FormatContext& context, const std::string& source_name,
                    const FormatOptions& options);

// Runs pass `pass_no` of a file (1 and 3 format, 2 wrap) over `text` in memory.
std::string RunPassOnText(const std::string& text, const FormatOptions& options, uint8_t pass_no);

// The same over the text that `source` reads (tests give it reads of their own making).
std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no);

// Formats `text` in memory with all passes of FormatFile; returns the formatted text.
std::string FormatText(const std::string& text, const FormatOptions& options);

}  // namespace korva
