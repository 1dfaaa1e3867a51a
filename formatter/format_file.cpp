#include "formatter/format_file.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "common/error_codes.h"
#include "formatter/char_io.h"
#include "formatter/fixed_point.h"
#include "formatter/format_pass.h"
#include "formatter/wrap_pass.h"

namespace korva {

namespace {

constexpr uint8_t kNoWrapping = 255;
constexpr size_t kExtensionLength = 4;  // a full stop and three characters

void RunPass(FormatState& s) {
  if (s.PassNo == 2)
    WrapPass(s);
  else
    FormatPass(s);
}

// The old backup goes before the first pass puts the source in its place, unless this run
// wrote it: then the rename fails and the file stays as it is.
void MakeBackup(FormatContext& context, FormatState& s) {
  if (!context.WrittenBackups.contains(s.BackupName)) {
    context.Disk.Erase(s.BackupName);
    context.Disk.IoResult();
  }
  context.Disk.Rename(s.SourceName, s.BackupName);
}

// One pass from the file's current text to the temporary file, which then takes its place.
bool RunFilePass(FormatContext& context, FormatState& s) {
  DiskInterface& disk = context.Disk;
  TextFile input(disk);
  TextFile output(disk);
  input.OpenRead(s.SourceName);
  if (CheckIo(s)) return false;
  output.CreateExclusive(context.TempName);
  if (CheckIo(s)) return false;
  s.InputFile = &input;
  s.OutputFile = &output;
  RunPass(s);
  s.InputFile = s.OutputFile = nullptr;
  if (s.IoError != 0) return false;  // a write failed: the temporary file is cleaned up later
  output.Close();
  if (CheckIo(s)) return false;
  input.Close();
  if (CheckIo(s)) return false;
  // The formatted file keeps the source's permission bits.
  disk.CopyPermissions(s.SourceName, context.TempName);
  if (CheckIo(s)) return false;
  if (s.PassNo == 1) {
    MakeBackup(context, s);
    if (CheckIo(s)) return false;
    context.WrittenBackups.insert(s.BackupName);
  } else {
    disk.Erase(s.SourceName);
    if (CheckIo(s)) return false;
  }
  disk.Rename(context.TempName, s.SourceName);
  return !CheckIo(s);
}

// A text that does not settle is left as it was: the backup, the old text, goes back to its
// name.
uint16_t RestoreSource(FormatContext& context, FormatState& s) {
  context.Disk.Erase(s.SourceName);
  if (CheckIo(s)) return s.IoError;
  context.Disk.Rename(s.BackupName, s.SourceName);
  if (CheckIo(s)) return s.IoError;
  context.WrittenBackups.erase(s.BackupName);
  return kTextUnsettled;
}

}  // namespace

void FormatState::Configure(const std::string& name, const FormatOptions& o) {
  SourceName = name;
  ConvertWords = o.ConvertWords;
  Structure = o.Structure;
  KeepCompact = o.KeepCompact;
  CommentColumnSet = o.CommentColumnSet;
  CommentColumn = o.CommentColumn;
  IndentStep = o.IndentStep;
  LineLength = o.LineLength;
  Words = o.Words != nullptr ? o.Words : &ProgramDictionary();
  PassCount = LineLength == kNoWrapping ? 1 : 3;
}

std::string MakeTempName() {
  // The process id keeps concurrent runs apart; the counter and the clock keep the runs of
  // one process apart.
  static std::atomic<unsigned> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char buffer[64];
  snprintf(buffer, sizeof buffer, "KORVA%lX_%X%04lX.$$$", static_cast<unsigned long>(getpid()),
           counter++, static_cast<unsigned long>(now) & 0xFFFFul);
  return buffer;
}

std::string BackupNameOf(const std::string& name) {
  bool has_extension =
      name.size() >= kExtensionLength && name[name.size() - kExtensionLength] == '.';
  return (has_extension ? name.substr(0, name.size() - kExtensionLength) : name) + ".BAK";
}

uint16_t FormatFile(FormatContext& context, const std::string& source_name,
                    const FormatOptions& options) {
  FormatState s;
  s.Configure(source_name, options);
  s.Disk = &context.Disk;
  s.BackupName = BackupNameOf(source_name);
  for (s.PassNo = 1; s.PassNo <= s.PassCount; ++s.PassNo)
    if (!RunFilePass(context, s)) return s.IoError;
  uint16_t code =
      SettleInPlace(context.Disk, source_name, options, context.TempName, context.SpareTempName);
  return code == kTextUnsettled ? RestoreSource(context, s) : code;
}

}  // namespace korva

namespace korva {

uint8_t PassCountOf(const FormatOptions& options) {
  return options.LineLength == kNoWrapping ? 1 : 3;
}

uint16_t RunPassBetween(DiskInterface& disk, std::unique_ptr<FileHandle> source,
                        std::unique_ptr<FileHandle> sink, const FormatOptions& options,
                        uint8_t pass_no) {
  FormatState s;
  s.Configure("", options);
  s.Disk = &disk;
  s.PassNo = pass_no;
  TextFile input(disk);
  TextFile output(disk);
  input.AttachReader(std::move(source));
  output.AttachWriter(std::move(sink));
  s.InputFile = &input;
  s.OutputFile = &output;
  if (!disk.Pending()) RunPass(s);
  output.Close();
  input.Close();
  uint16_t code = disk.IoResult();
  // A failed write ended the pass and was taken from the disk already.
  return s.IoError != 0 ? s.IoError : code;
}

std::string RunPassOnText(const std::string& text, const FormatOptions& options, uint8_t pass_no) {
  return RunPassOnHandle(MemoryReader(text), options, pass_no);
}

std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no) {
  MemoryOnlyDisk disk;
  std::string result;
  RunPassBetween(disk, std::move(source), MemoryWriter(&result), options, pass_no);
  return result;
}

// Each pass sets up the state it uses, so a fresh state per pass formats as one file does.
std::string FormatOnce(const std::string& text, const FormatOptions& options) {
  std::string current = text;
  for (uint8_t pass_no = 1; pass_no <= PassCountOf(options); ++pass_no)
    current = RunPassOnText(current, options, pass_no);
  return current;
}

std::string FormatText(const std::string& text, const FormatOptions& options) {
  return FormatSettled(text, options).text;
}

}  // namespace korva
