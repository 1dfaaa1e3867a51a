// The engine: one text from its input to its outcome. Its steps, in this order and written
// once for texts in memory and for texts that stream through private files: the tail split,
// the passes with the given-back test, settling, the regions left alone given their bytes
// back, the line-end form, the tail put back, and
// the guard where the result differs from the input. A large text in memory may get the
// runs that settle it and the guard beside its first run (checks_beside.h), with the same
// outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formatter/format_source.h"
#include "platform/disk_interface.h"

namespace korva {

// Texts up to this size are formatted in memory, which holds about three copies of one; a
// larger text streams through private files, so memory stays flat for huge inputs.
inline constexpr int64_t kInMemoryBound = int64_t{64} << 20;

// The bound that runs use: kInMemoryBound, unless a test lowered it.
int64_t InMemoryBound();
#ifdef KORVA_TEST_HOOKS
// For tests: texts above `bytes` stream (kInMemoryBound again when it is negative), so that
// small fixtures take the streamed path.
void SetInMemoryBoundForTesting(int64_t bytes);
#endif

// Called once, as soon as the first run shows that the text changes.
using ChangeHook = std::function<void()>;

// Format with `options` as they stand (their Words; null: no word is converted).
Outcome FormatWith(const FormatOptions& options, std::string_view text, LineEndForm form,
                   const ChangeHook& on_change = {});

// The outcome of a text that streamed: a formatted text is in `file`, a private file that
// the caller installs or erases; every other outcome leaves no file behind.
struct StreamedOutcome {
  Outcome outcome;   // its `text` stays empty
  std::string file;  // kFormatted: the private file with the formatted text
  FileStamp made;    // that file as it was created
  FileStamp stamp;   // the source as the first step opened it
  // kFormatted: `file` open, a reader of its own (null where the host gives none), so that
  // nothing needs its name to read it.
  std::unique_ptr<FileHandle> result;
  std::unique_ptr<FileHandle> source;  // the source's one open, to read it again
  DirectoryHold held;                  // the directory of `file`, held while the caller keeps it
};

// The file `name` formatted through private files in `dir` (with its "/", or ""). Every read
// of it goes through `opened` (the file open already, as ReadSource left it) or the one open
// of the name made first, so no later step can be handed another file.
StreamedOutcome FormatStreamed(const FormatOptions& options, DiskInterface& disk,
                               const std::string& name, const std::string& dir, LineEndForm form,
                               std::unique_ptr<FileHandle> opened = nullptr);

// A file's text as read for formatting.
struct SourceText {
  std::string text;                  // the whole text, when `in_memory`
  FileStamp stamp;                   // the file as it was opened
  bool in_memory = true;             // false: larger than the bound, not read (stream it)
  std::unique_ptr<FileHandle> file;  // not in memory: the file, open, for FormatStreamed
};

// Reads `file` on from where it stands to its end into `*text`, with one read into a buffer
// of `expected` bytes when the file has no more. Returns 0 or the code of the failed read.
uint16_t ReadAll(FileHandle& file, size_t expected, std::string* text);

// Reads the file `name` with one read into a buffer of the size its stamp gives (a file that
// grew since is read on to its end); a file larger than `bound` is left unread and open.
// Returns 0 or the code of the failed operation.
uint16_t ReadSource(DiskInterface& disk, const std::string& name, int64_t bound,
                    SourceText* source);

// The formatted text of `text` in the DOS form, or `text` itself when it stays the same,
// does not settle or is refused: what a test or the benchmark compares.
std::string FormatText(std::string_view text, const FormatOptions& options);

}  // namespace korva
