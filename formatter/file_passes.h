// The passes of one file from its text to a temporary file, each pass reading the previous
// one's temporary file; the source itself is only read.
#pragma once

#include <string>
#include <vector>

#include "formatter/format_file.h"
#include "formatter/format_state.h"
#include "platform/disk_interface.h"

namespace korva {

// Runs pass `s.PassNo` (1 and 3 format, 2 wrap) from `s.InputFile` to `s.OutputFile`.
void RunPass(FormatState& s);

// The temporary files of one file's formatting: all still held are erased when it ends, so
// that no way out (a failure, a write error unwinding) leaves one behind.
class Temporaries {
 public:
  explicit Temporaries(DiskInterface& disk) : disk_(disk) {}
  ~Temporaries();  // erases the names still held, discarding the results
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // A fresh name in `dir` ("" for the current directory), held from now on.
  std::string Make(const std::string& dir);
  // Erases `name` now; false when that failed (its code left pending).
  bool Erase(const std::string& name);
  // Lets go of `name`: it was renamed, or the caller owns it now.
  void Release(const std::string& name);

 private:
  DiskInterface& disk_;
  std::vector<std::string> names_;
};

// Runs every pass of `s.SourceName` into held temporaries in `dir`, repeated until the text
// settles, then the Unix line-end conversion when the context asks for it; true with the final
// one in `*result` and the identity of the source as it was opened in `*stamp`, false with the
// code in `s.IoError` (kTextUnsettled for a text that does not settle).
bool RunPasses(FormatContext& context, FormatState& s, const FormatOptions& options,
               Temporaries& temps, const std::string& dir, std::string* result, FileStamp* stamp);

// The directory part of `path` with its "/", or "" when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace korva
