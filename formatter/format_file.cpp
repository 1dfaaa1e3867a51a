#include "formatter/format_file.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "formatter/char_io.h"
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
  return s.IoError;
}

}  // namespace korva

namespace korva {

namespace {

// A host with no files: in-memory formatting needs only its pending result code.
class MemoryOnlyDisk : public DiskInterface {
 public:
  std::unique_ptr<FileHandle> OpenRead(const std::string&) override { return Refuse(); }
  std::unique_ptr<FileHandle> CreateExclusive(const std::string&) override { return Refuse(); }
  void Erase(const std::string&) override { Refuse(); }
  void Rename(const std::string&, const std::string&) override { Refuse(); }
  void CopyPermissions(const std::string&, const std::string&) override { Refuse(); }
  std::string GetCurrentDir() override { return "/"; }
  void ChangeDir(const std::string&) override { Refuse(); }
  int16_t FindEntries(const std::string&, std::vector<DirEntry>*) override { return 18; }
  double TimeOfDay() override { return 0; }

 private:
  std::unique_ptr<FileHandle> Refuse() {
    SetPending(5);
    return nullptr;
  }
};

}  // namespace

std::string RunPassOnText(const std::string& text, const FormatOptions& options, uint8_t pass_no) {
  return RunPassOnHandle(MemoryReader(text), options, pass_no);
}

std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no) {
  MemoryOnlyDisk disk;
  FormatState s;
  s.Configure("", options);
  s.Disk = &disk;
  s.PassNo = pass_no;
  std::string result;
  TextFile input(disk);
  TextFile output(disk);
  input.AttachReader(std::move(source));
  output.AttachWriter(MemoryWriter(&result));
  s.InputFile = &input;
  s.OutputFile = &output;
  RunPass(s);
  output.Close();
  return result;
}

// Each pass sets up the state it uses, so a fresh state per pass formats as one file does.
std::string FormatText(const std::string& text, const FormatOptions& options) {
  uint8_t pass_count = options.LineLength == kNoWrapping ? 1 : 3;
  std::string current = text;
  for (uint8_t pass_no = 1; pass_no <= pass_count; ++pass_no)
    current = RunPassOnText(current, options, pass_no);
  return current;
}

}  // namespace korva
