#include "frontend/stdin_mode.h"

#include <memory>
#include <vector>

#include "common/error_codes.h"
#include "formatter/format_file.h"
#include "frontend/options.h"
#include "frontend/reporter.h"
#include "frontend/style_loader.h"

namespace korva {

namespace {

// The name of the text in the guard's message.
constexpr const char* kStdinName = "stdin";

constexpr size_t kChunk = 64 * 1024;

// The text of `in` goes to a private file, so that memory stays flat whatever its size.
std::string SaveInput(std::istream& in, DiskInterface& disk, const std::string& dir) {
  std::string name = dir + MakeTempName();
  std::unique_ptr<FileHandle> file = disk.CreateExclusive(name);
  CheckIoResult(disk);
  std::vector<char> chunk(kChunk);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    size_t got = static_cast<size_t>(in.gcount());
    if (got > 0 && (IoErrorCode = file->Write(chunk.data(), got)) != 0) break;
  }
  if (IoErrorCode == 0 && in.bad()) IoErrorCode = kDiskReadError;
  if (uint16_t closed = file->Close(); IoErrorCode == 0) IoErrorCode = closed;
  Report(kReportCodes);
  return name;
}

void WriteAll(std::ostream& out, DiskInterface& disk, const std::string& name) {
  std::unique_ptr<FileHandle> file = disk.OpenRead(name);
  CheckIoResult(disk);
  std::vector<char> chunk(kChunk);
  long got;
  while ((got = file->Read(chunk.data(), chunk.size())) > 0 && out) out.write(chunk.data(), got);
  out.flush();
  if (got < 0) IoErrorCode = static_cast<uint16_t>(-got);
  if (IoErrorCode == 0 && !out) IoErrorCode = kDiskWriteError;
  Report(kReportCodes);
}

}  // namespace

void FilterText(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                DiskInterface& disk, const LongOptions& long_options) {
  // A filter has no files to search or to compare.
  if (long_options.CheckOnly() || long_options.Recursive) Report(kReportBadOption);
  StyleOrError loaded = StyleFromWords(words, disk);
  // The screens that -a, -b and -h ask for end the run as well.
  if (!loaded.style) StyleOrEnd(std::move(loaded));
  FormatContext context{disk, {}, long_options.Unix, disk.ScratchDir() + "/"};
  std::string input = SaveInput(in, disk, context.ScratchDir);
  std::string result;
  uint16_t code = FormatToTemporary(context, input, loaded.style->format, &result);
  // A text that does not settle goes out as it came in.
  if (code == kTextUnsettled) {
    WriteAll(out, disk, input);
    ReportAndGoOn(kTextUnsettled);
    return;
  }
  IoErrorCode = code;
  Report(kReportCodes);
  TokenVerdict verdict = CompareFileTokens(disk, input, result);
  IoErrorCode = verdict.io_error;
  Report(kReportCodes);
  // Standard output gets nothing rather than a text whose program changed.
  if (!verdict.same) return ReportRefusal(kStdinName, verdict.line, verdict.open_literal_line);
  WriteAll(out, disk, result);
  // The exit clean-up erases both private files.
}

}  // namespace korva
