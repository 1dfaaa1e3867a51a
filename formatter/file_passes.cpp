#include "formatter/file_passes.h"

#include <algorithm>

#include "formatter/byte_streams.h"
#include "formatter/char_io.h"
#include "formatter/fixed_point.h"
#include "formatter/format_pass.h"
#include "formatter/wrap_pass.h"

namespace korva {

namespace {

// One pass from `input` to the new file `output`.
bool RunFilePass(FormatState& s, const std::string& input_name, const std::string& output_name,
                 FileStamp* stamp) {
  DiskInterface& disk = *s.Disk;
  TextFile input(disk);
  TextFile output(disk);
  input.OpenRead(input_name);
  if (CheckIo(s)) return false;
  // Taken at the open, so that a change while the pass reads is seen as well.
  if (s.PassNo == 1) *stamp = input.Stamp();
  output.CreateExclusive(output_name);
  if (CheckIo(s)) return false;
  s.InputFile = &input;
  s.OutputFile = &output;
  RunPass(s);
  s.InputFile = s.OutputFile = nullptr;
  if (s.IoError != 0) return false;  // a write failed and ended the pass
  output.Close();
  if (CheckIo(s)) return false;
  input.Close();
  return !CheckIo(s);
}

}  // namespace

void RunPass(FormatState& s) {
  if (s.PassNo == 2)
    WrapPass(s);
  else
    FormatPass(s);
}

Temporaries::~Temporaries() {
  for (const std::string& name : names_) {
    disk_.Erase(name);
    disk_.IoResult();
  }
}

std::string Temporaries::Make(const std::string& dir) {
  names_.push_back(dir + MakeTempName());
  return names_.back();
}

bool Temporaries::Erase(const std::string& name) {
  Release(name);
  disk_.Erase(name);
  return !disk_.Pending();
}

void Temporaries::Release(const std::string& name) {
  std::erase(names_, name);
}

bool RunPasses(FormatContext& context, FormatState& s, const FormatOptions& options,
               Temporaries& temps, const std::string& dir, std::string* result, FileStamp* stamp) {
  std::string input = s.SourceName;
  for (s.PassNo = 1; s.PassNo <= s.PassCount; ++s.PassNo) {
    std::string output = temps.Make(dir);
    if (!RunFilePass(s, input, output, stamp)) return false;
    // The previous pass's text is no longer needed once the next one is complete.
    if (s.PassNo > 1 && !temps.Erase(input)) return !CheckIo(s);
    input = output;
  }
  // Further runs, where one is needed, go on between private files too.
  std::string temp = temps.Make(dir);
  std::string spare = temps.Make(dir);
  s.IoError = SettleInPlace(context.Disk, input, options, temp, spare);
  if (s.IoError != 0) return false;
  // Once settled, neither is left: each was erased or became `input`.
  temps.Release(temp);
  temps.Release(spare);
  if (context.UnixLineEnds) {
    std::string output = temps.Make(dir);
    s.IoError = WriteUnixLineEnds(context.Disk, input, output);
    if (s.IoError != 0) return false;
    if (!temps.Erase(input)) return !CheckIo(s);
    input = output;
  }
  *result = input;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace korva
