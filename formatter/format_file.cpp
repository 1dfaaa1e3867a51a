#include "formatter/format_file.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "common/error_codes.h"
#include "formatter/byte_streams.h"
#include "formatter/char_io.h"
#include "formatter/file_passes.h"
#include "formatter/fixed_point.h"
#include "formatter/format_pass.h"
#include "formatter/text_tail.h"
#include "formatter/token_guard.h"
#include "formatter/wrap_pass.h"

namespace korva {

namespace {

constexpr uint8_t kNoWrapping = 255;
constexpr size_t kExtensionLength = 4;  // a full stop and three characters

// True when `current` holds exactly the text of the file `result`.
bool SameText(FormatState& s, FileHandle& current, const std::string& result) {
  std::unique_ptr<FileHandle> formatted = s.Disk->OpenRead(result);
  if (CheckIo(s)) return false;
  bool same = false;
  s.IoError = CompareStreams(current, *formatted, &same);
  formatted->Close();
  return same;
}

// True when the program of `result` is the program of `target`; otherwise `*verdict` says
// where they part.
bool SameTokens(FormatState& s, const std::string& target, const std::string& result,
                TokenVerdict* verdict) {
  *verdict = CompareFileTokens(*s.Disk, target, result);
  s.IoError = verdict->io_error;
  return verdict->same;
}

// The old text gets the backup name in one step, replacing an older backup unless this run
// wrote it (then the file stays as it is, as when an old backup cannot be erased). A file
// with further names gets a copy: a link would be rewritten with it.
bool SaveBackup(FormatContext& context, FormatState& s, Temporaries& temps, FileHandle& current,
                const FileStamp& stamp) {
  if (context.WrittenBackups.contains(s.BackupName)) {
    s.IoError = kAccessDenied;
    return false;
  }
  std::string saved = temps.Make("");
  context.Disk.SaveCopy(current, saved, stamp.links <= 1);
  if (CheckIo(s)) return false;
  context.Disk.Replace(saved, s.BackupName);
  if (CheckIo(s)) return false;
  temps.Release(saved);
  context.WrittenBackups.insert(s.BackupName);
  return true;
}

// The one change of the source name: `result` takes the place of `target`, the file the
// name leads to. A file with several names is rewritten in place, so that all of them see it.
bool PutInPlace(FormatState& s, Temporaries& temps, const std::string& target,
                const std::string& result, const FileStamp& stamp) {
  DiskInterface& disk = *s.Disk;
  if (stamp.links > 1) {
    disk.Overwrite(result, target);
    return !CheckIo(s);
  }
  disk.Replace(result, target);
  if (CheckIo(s)) return false;
  temps.Release(result);
  return true;
}

// A file's formatted text, waiting to replace it.
struct Formatted {
  std::string target;  // the file the source name leads to
  std::string result;  // the temporary file with the formatted text
  FileStamp read;      // the file as the first pass read it
  uint16_t blocked;    // the code that replacing would meet, known in advance (0 for none)
};

// After the passes: nothing happens to a file whose text stays the same, or that is no longer
// the file that was read; otherwise the backup first, then the new text.
uint16_t Install(FormatContext& context, FormatState& s, Temporaries& temps, const Formatted& f,
                 FileOutcome* outcome, TokenVerdict* verdict) {
  const std::string& target = f.target;
  const std::string& result = f.result;
  const FileStamp& read = f.read;
  DiskInterface& disk = context.Disk;
  std::unique_ptr<FileHandle> current = disk.OpenRead(target);
  if (CheckIo(s)) return s.IoError;
  FileStamp now = current->Stamp();
  *outcome = FileOutcome::kChangedMeanwhile;
  if (!now.SameFile(read)) return 0;
  *outcome = FileOutcome::kUnchanged;
  if (SameText(s, *current, result) || s.IoError != 0) return s.IoError;
  *outcome = FileOutcome::kRefused;
  if (!SameTokens(s, target, result, verdict)) return s.IoError;
  *outcome = FileOutcome::kUnchanged;
  if (f.blocked != 0) return s.IoError = f.blocked;
  // The names the file had when it was read: a name that another run links to it meanwhile
  // (its backup) must not make this run rewrite the file in place, under that backup.
  if (read.links <= 1) {
    disk.CopyPermissions(target, result);
    if (CheckIo(s)) return s.IoError;
  }
  if (!SaveBackup(context, s, temps, *current, now)) return s.IoError;
  current->Close();
  // The last look, right before the name changes.
  *outcome = FileOutcome::kChangedMeanwhile;
  FileStamp last = disk.StampOf(target);
  disk.IoResult();  // a source that is gone meanwhile is left alone like a changed one
  if (!last.SameFile(read)) return 0;
  *outcome = FileOutcome::kReplaced;
  PutInPlace(s, temps, target, result, read);
  return s.IoError;
}

void Prepare(FormatContext& context, FormatState& s, const std::string& source_name,
             const FormatOptions& options) {
  s.Configure(source_name, options);
  s.Disk = &context.Disk;
  s.BackupName = BackupNameOf(source_name);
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
  Words = o.Words != nullptr ? o.Words : &NoWords();
  PassCount = LineLength == kNoWrapping ? 1 : 3;
}

TokenVerdict CompareFileTokens(DiskInterface& disk, const std::string& before,
                               const std::string& after) {
  return CompareTokens([&] { return disk.OpenRead(before); }, [&] { return disk.OpenRead(after); },
                       [&] { return disk.IoResult(); });
}

std::string MakeTempName() {
  // The process id keeps concurrent runs apart; the counter and the clock keep the runs of
  // one process apart. A file takes several names, so the id is asked once.
  static std::atomic<unsigned> counter{0};
  static const unsigned long pid = static_cast<unsigned long>(getpid());
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char buffer[64];
  snprintf(buffer, sizeof buffer, "KORVA%lX_%X%04lX.$$$", pid, counter++,
           static_cast<unsigned long>(now) & 0xFFFFul);
  return buffer;
}

std::string BackupNameOf(const std::string& name) {
  bool has_extension =
      name.size() >= kExtensionLength && name[name.size() - kExtensionLength] == '.';
  return (has_extension ? name.substr(0, name.size() - kExtensionLength) : name) + ".BAK";
}

uint16_t FormatFile(FormatContext& context, const std::string& source_name,
                    const FormatOptions& options, FileOutcome* outcome, TokenVerdict* verdict) {
  FileOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  TokenVerdict unused;
  if (verdict == nullptr) verdict = &unused;
  *outcome = FileOutcome::kUnchanged;
  FormatState s;
  Prepare(context, s, source_name, options);
  // Through a symbolic link the file it leads to is formatted, so the passes write beside it.
  std::string target = context.Disk.FileBehind(source_name);
  if (CheckIo(s)) return s.IoError;
  // A directory that takes no new file may still hold a text that needs no change.
  uint16_t blocked = context.Disk.CheckReplaceable(target);
  std::string dir = blocked == 0 ? DirectoryOf(target) : context.ScratchDir;
  Temporaries temps(context.Disk);
  std::string result;
  FileStamp read;
  if (!RunPasses(context, s, options, temps, dir, &result, &read)) return s.IoError;
  return Install(context, s, temps, {target, result, read, blocked}, outcome, verdict);
}

uint16_t FormatToTemporary(FormatContext& context, const std::string& source_name,
                           const FormatOptions& options, std::string* result) {
  FormatState s;
  Prepare(context, s, source_name, options);
  Temporaries temps(context.Disk);
  FileStamp read;
  if (!RunPasses(context, s, options, temps, context.ScratchDir, result, &read)) return s.IoError;
  temps.Release(*result);
  return 0;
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

std::string RunPassOnText(std::string_view text, const FormatOptions& options, uint8_t pass_no) {
  return RunPassOnHandle(ViewReader(text), options, pass_no);
}

std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no) {
  MemoryOnlyDisk disk;
  std::string result;
  RunPassBetween(disk, std::move(source), MemoryWriter(&result), options, pass_no);
  return result;
}

// Each pass sets up the state it uses, so a fresh state per pass formats as one file does.
// The text is read in place: a pass keeps no copy of its input.
std::string FormatProgramOnce(std::string_view program, const FormatOptions& options) {
  std::string current = RunPassOnText(program, options, 1);
  for (uint8_t pass_no = 2; pass_no <= PassCountOf(options); ++pass_no)
    current = RunPassOnText(current, options, pass_no);
  return current;
}

std::string FormatOnce(std::string_view text, const FormatOptions& options) {
  TextParts parts = SplitText(text);
  return Joined(FormatProgramOnce(parts.program, options), parts);
}

std::string FormatText(const std::string& text, const FormatOptions& options) {
  return FormatSettled(text, options).text;
}

}  // namespace korva
