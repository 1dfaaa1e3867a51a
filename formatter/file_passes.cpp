#include "formatter/file_passes.h"

#include <algorithm>

#include "formatter/byte_streams.h"
#include "formatter/char_io.h"
#include "formatter/fixed_point.h"
#include "formatter/format_pass.h"
#include "formatter/text_tail.h"
#include "formatter/wrap_pass.h"

namespace korva {

namespace {

// One pass from `input` to the new file `output`.
bool RunFilePass(FormatState& s, const std::string& input_name, const std::string& output_name,
                 FileStamp* stamp) {
  DiskInterface& disk = *s.Disk;
  TextFile input(disk);
  TextFile output(disk);
  OpenPassInput(input, disk, s, input_name);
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

// `*input` rewritten by `write` into a new held temporary, which becomes `*input`; false
// with the code in s.IoError.
template <typename Write>
bool Convert(FormatState& s, Temporaries& temps, const std::string& dir, std::string* input,
             Write write) {
  std::string output = temps.Make(dir);
  s.IoError = write(*s.Disk, *input, output);
  if (s.IoError != 0) return false;
  if (!temps.Erase(*input)) return !CheckIo(s);
  *input = output;
  return true;
}

// True in `*same` when the file `result` holds exactly the text of `source`.
bool SameFiles(FormatState& s, const std::string& source, const std::string& result, bool* same) {
  std::unique_ptr<FileHandle> a = s.Disk->OpenRead(source);
  if (CheckIo(s)) return false;
  std::unique_ptr<FileHandle> b = s.Disk->OpenRead(result);
  if (CheckIo(s)) return false;
  s.IoError = CompareStreams(*a, *b, same);
  a->Close();
  b->Close();
  return s.IoError == 0;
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
  // Formatting is a function of the text: a first result that is its own input (an already
  // formatted file, the usual case of a check) is settled without a further run.
  bool given_back = false;
  if (!SameFiles(s, s.SourceName, input, &given_back)) return false;
  if (!given_back) {
    // Further runs go on between private files too.
    std::string temp = temps.Make(dir);
    std::string spare = temps.Make(dir);
    s.IoError = SettleInPlace(context.Disk, input, options, temp, spare);
    if (s.IoError != 0) return false;
    // Once settled, neither is left: each was erased or became `input`.
    temps.Release(temp);
    temps.Release(spare);
  }
  // The notes and the tail join the settled text, which the runs read alone; the line-end
  // conversion treats the notes as the rest of the text and keeps the tail.
  auto joined = [&s](DiskInterface& disk, const std::string& from, const std::string& to) {
    return WriteJoined(disk, from, to, s.Notes, s.Tail);
  };
  if ((!s.Notes.empty() || !s.Tail.empty()) && !Convert(s, temps, dir, &input, joined))
    return false;
  if (context.UnixLineEnds && !Convert(s, temps, dir, &input, WriteUnixLineEnds)) return false;
  *result = input;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace korva
