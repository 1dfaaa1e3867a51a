#include "frontend/stdin_mode.h"

#include <memory>
#include <vector>

#include "common/chunk_size.h"
#include "common/error_codes.h"
#include "common/quoted_name.h"
#include "formatter/engine.h"
#include "formatter/temporaries.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "style/options.h"
#include "style/style_loader.h"
#include "style/style_lookup.h"

namespace korva {

namespace {

// The name of the text in the guard's message.
constexpr const char* kStdinName = "stdin";

// The input of the filter: in memory up to the bound; beyond it, in a private file, so
// that memory stays flat whatever its size.
struct FilterInput {
  std::string text;
  std::string file;                  // the private file, when the input outgrew the bound
  std::unique_ptr<FileHandle> open;  // that file, open to be read back (null where the host
                                     // gives no reader of its own)
};

void WriteChunk(FileHandle& file, const char* data, size_t size) {
  if (IoErrorCode == 0 && size > 0) IoErrorCode = file.Write(data, size);
}

// Reads `in` in chunks that are held apart until its end or the bound: a text that fits is
// joined once into a string of its size, a larger one goes to the private file chunk by
// chunk, so that no growing copy ever holds the text twice; `hold_code` is the code of the
// failed hold of `dir`, which no private file may go into then.
FilterInput ReadInput(std::istream& in, DiskInterface& disk, const std::string& dir, int64_t bound,
                      uint16_t hold_code) {
  FilterInput input;
  std::vector<std::string> held;
  int64_t held_size = 0;
  std::unique_ptr<FileHandle> file;
  while (in) {
    std::string chunk(kChunkSize, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<size_t>(in.gcount()));
    if (file) {
      WriteChunk(*file, chunk.data(), chunk.size());
      continue;
    }
    held_size += static_cast<int64_t>(chunk.size());
    held.push_back(std::move(chunk));
    if (held_size <= bound) continue;
    // No private file goes into a directory that could not be held.
    IoErrorCode = hold_code;
    Report(kReportCodes);
    file = disk.CreateTemporary(dir, &input.file);
    CheckIoResult(disk);
    input.open = file->ReadAgain();
    for (std::string& piece : held) {
      WriteChunk(*file, piece.data(), piece.size());
      piece = std::string();
    }
    held.clear();
  }
  if (IoErrorCode == 0 && in.bad()) IoErrorCode = kDiskReadError;
  if (file)
    if (uint16_t closed = file->Close(); IoErrorCode == 0) IoErrorCode = closed;
  Report(kReportCodes);
  input.text.reserve(static_cast<size_t>(held_size));
  for (std::string& piece : held) {
    input.text += piece;
    piece = std::string();
  }
  return input;
}

// Writes the private file `name` to `out`, read through `open` where the host gives a
// reader of its own (it is never opened by its name then).
void WriteFileTo(std::ostream& out, DiskInterface& disk, const std::string& name,
                 FileHandle* open) {
  std::unique_ptr<FileHandle> file = open != nullptr ? open->ReadAgain() : nullptr;
  if (file == nullptr) file = disk.OpenRead(name);
  CheckIoResult(disk);
  std::vector<char> chunk(kChunkSize);
  long got;
  while ((got = file->Read(chunk.data(), chunk.size())) > 0 && out) out.write(chunk.data(), got);
  if (got < 0) IoErrorCode = static_cast<uint16_t>(-got);
}

// Writes `text`, or the file `name` (see WriteFileTo) when it is not empty, to `out`.
void WriteAll(std::ostream& out, DiskInterface& disk, const std::string& text,
              const std::string& name, FileHandle* open = nullptr) {
  if (name.empty())
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  else
    WriteFileTo(out, disk, name, open);
  out.flush();
  if (IoErrorCode == 0 && !out) IoErrorCode = kDiskWriteError;
  Report(kReportCodes);
}

// The style of the text: the options alone, or the korva.cfg nearest to the text's file
// (--stdin-name) or else to the current directory, with the options after it. A file that
// gives no style is named before its message.
StyleOrError FilterStyle(const std::vector<std::string>& words, DiskInterface& disk,
                         const LongOptions& long_options) {
  if (!FindsConfig(long_options, words)) return StyleFromWords(words, disk);
  std::string here = disk.GetCurrentDir();
  CheckIoResult(disk);
  const std::string& name = long_options.StdinName;
  StyleLookup lookup(disk, AnchoredWords(words, here));
  lookup.HoldCurrent(here);
  LookedUp found = lookup.LookUpIn(name.empty() ? here : AbsoluteDirectoryOf(name, here));
  if (found.loaded == nullptr) return StyleFromWords(words, disk);
  if (!found.loaded->style) WriteLine(RefusedConfigLine(found));
  return *found.loaded;
}

}  // namespace

void FilterText(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                DiskInterface& disk, const LongOptions& long_options) {
  // A filter has no files to search or to compare.
  if (long_options.CheckOnly() || long_options.Recursive) Report(kReportBadOption);
  StyleOrError loaded = FilterStyle(words, disk, long_options);
  // The screens that -a, -b and -h ask for end the run as well.
  if (!loaded.style) EndWithText(loaded.message, loaded.exit_status);
  FormatOptions& options = loaded.style->format;
  options.Mode = long_options.Mode;
  LineEndForm form = long_options.Unix ? LineEndForm::kUnix : LineEndForm::kDos;
  std::string scratch = disk.ScratchDir() + "/";
  // The private files of a large input are made, read back and erased in the scratch
  // directory as it was opened first, whatever is put under its name meanwhile.
  uint16_t held = 0;
  DirectoryHold scratch_hold(disk, DirName(scratch + "x"), &held);
  FilterInput input = ReadInput(in, disk, scratch, InMemoryBound(), held);
  Outcome outcome;
  StreamedOutcome streamed;
  if (input.file.empty()) {
    outcome = FormatWith(options, input.text, form);
  } else {
    streamed = FormatStreamed(options, disk, input.file, scratch, form, std::move(input.open));
    outcome = std::move(streamed.outcome);
  }
  // The exit clean-up erases the private files.
  switch (outcome.verdict) {
    case Verdict::kSame:
      return WriteAll(out, disk, input.text, input.file, streamed.source.get());
    case Verdict::kFormatted:
      return WriteAll(out, disk, outcome.text, streamed.file, streamed.result.get());
    case Verdict::kUnsettled:
    case Verdict::kNoProgram:
      // A text that does not settle, or is no program, goes out as it came in.
      WriteAll(out, disk, input.text, input.file, streamed.source.get());
      return ReportAndGoOn(outcome.code);
    case Verdict::kRefused:
      // Standard output gets nothing rather than a text whose program changed.
      return ReportRefusal(
          long_options.StdinName.empty() ? kStdinName : QuotedName(long_options.StdinName),
          outcome.line, outcome.open_literal_line);
    case Verdict::kFailed:
      SetFailureCode(outcome.code);
      Report(kReportCodes);
      return;
  }
}

}  // namespace korva
