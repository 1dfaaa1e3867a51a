#include "frontend/check_mode.h"

#include "common/error_codes.h"
#include "formatter/byte_streams.h"
#include "frontend/console.h"
#include "frontend/file_bytes.h"
#include "frontend/reporter.h"
#include "frontend/unified_diff.h"

namespace korva {

namespace {

// Whether the text of `result` differs from that of `name`; a read failure is reported.
bool TextChanges(DiskInterface& disk, const std::string& name, const std::string& result) {
  std::unique_ptr<FileHandle> source = disk.OpenRead(name);
  std::unique_ptr<FileHandle> formatted = source ? disk.OpenRead(result) : nullptr;
  bool same = false;
  IoErrorCode = formatted ? CompareStreams(*source, *formatted, &same) : disk.IoResult();
  Report(kReportCodes);
  return !same;
}

// Whether the program of `result` is that of `name`; a text the guard refuses is reported as
// refused, not as one that would change.
bool KeepsTokens(DiskInterface& disk, const std::string& name, const std::string& result,
                 const std::string& shown_name) {
  TokenVerdict verdict = CompareFileTokens(disk, name, result);
  IoErrorCode = verdict.io_error;
  Report(kReportCodes);
  if (!verdict.same) ReportRefusal(shown_name, verdict.line, verdict.open_literal_line);
  return verdict.same;
}

// The failure an in-place run would meet on a file it changes, known without writing: a
// backup name this run would already have written, or a source it could not replace.
uint16_t PredictedFailure(FormatContext& context, const std::string& name) {
  if (!context.WrittenBackups.insert(BackupNameOf(name)).second) return kAccessDenied;
  std::string target = context.Disk.FileBehind(name);
  if (uint16_t code = context.Disk.IoResult()) return code;
  return context.Disk.CheckReplaceable(target);
}

// The diff holds both texts, and only while it is made.
void WriteDiff(DiskInterface& disk, const std::string& name, const std::string& result,
               const std::string& shown_name) {
  std::string text, formatted;
  IoErrorCode = ReadFileBytes(disk, name, &text);
  if (IoErrorCode == 0) IoErrorCode = ReadFileBytes(disk, result, &formatted);
  Report(kReportCodes);
  // The diff keeps its own LF line ends, so that patch(1) reads the CR LF lines of the
  // texts as they are.
  WriteUnifiedDiff(text, formatted, shown_name, [](const std::string& piece) { WriteText(piece); });
}

}  // namespace

bool CheckFile(FormatContext& context, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options) {
  DiskInterface& disk = context.Disk;
  std::string result;
  uint16_t code = FormatToTemporary(context, name, style.format, &result);
  // As in place: the name, then the message; only a text that does not settle lets the run
  // go on.
  if (code != 0) WriteLine(shown_name);
  if (code == kTextUnsettled) {
    ReportAndGoOn(kTextUnsettled);
    return false;
  }
  IoErrorCode = code;
  Report(kReportCodes);
  bool changes = TextChanges(disk, name, result) && KeepsTokens(disk, name, result, shown_name);
  if (changes) {
    WriteLine(shown_name);
    IoErrorCode = PredictedFailure(context, name);
    Report(kReportCodes);
    if (long_options.Diff) WriteDiff(disk, name, result, shown_name);
  }
  disk.Erase(result);
  disk.IoResult();
  return changes;
}

}  // namespace korva
