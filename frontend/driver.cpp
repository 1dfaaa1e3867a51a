#include "frontend/driver.h"

#include <cstdio>
#include <new>

#include "common/case_routines.h"
#include "common/error_codes.h"
#include "formatter/symbol_spacing.h"
#include "frontend/console.h"
#include "frontend/korva.h"
#include "frontend/options.h"
#include "frontend/reporter.h"
#include "frontend/settings.h"
#include "platform/disk_interface.h"
#include "words/dictionary.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

constexpr size_t kMaxExtensionLength = 4;
constexpr double kSecondsPerDay = 86400.0;
constexpr std::string_view kDefaultExtension = ".PAS";
// Backups, programs and compiled units are never rewritten.
constexpr std::array<std::string_view, 5> kRefusedExtensions{".EXE", ".COM", ".BAK", ".TPU",
                                                             ".OBJ"};

// The banner's notice lines: at most 32 and 26 characters.
constexpr std::string_view kTitle = "Korva 1.01";
constexpr std::string_view kNotice1 = "Turbo Pascal source formatter";
constexpr std::string_view kNotice2 = "Use it on copies first!";
static_assert(kNotice1.size() <= 32 && kNotice2.size() <= 26);

// What the run holds from start to end.
struct Run {
  DiskInterface& disk;
  FormatContext context;
  std::string saved_dir;
  std::forward_list<FileNode> files;
};

void ResetGlobals() {
  Settings = SettingsRecord{};
  SourceSpec.clear();
  ResetErrorCodes();
  ResetWordChars();
  ClearDictionary();
  ParenDepth = 0;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

bool Refused(const std::string& name) {
  std::string tail = UpperCase(name.size() < 4 ? name : name.substr(name.size() - 4));
  for (std::string_view ext : kRefusedExtensions)
    if (tail == ext) return true;
  return false;
}

void BuildFileList(Run& run) {
  std::vector<DirEntry> entries;
  DosError = run.disk.FindEntries(SourceSpec, &entries);
  if (DosError == kNoMoreFiles) DosError = kFileNotFound;
  Report(kReportCodes);
  for (const DirEntry& entry : entries) {
    if (Refused(entry.name)) Report(kReportBadInput);
    // Linked in at the head: the files are formatted in the reverse of the search order.
    run.files.push_front(FileNode{entry.name, entry.size});
  }
  DosError = 0;
}

int32_t SizeAfter(Run& run, const std::string& name) {
  std::vector<DirEntry> entries;
  run.disk.FindEntries(name, &entries);
  for (const DirEntry& entry : entries)
    if (entry.name == name) return entry.size;
  return 0;
}

FormatOptions OptionsFromSettings() {
  FormatOptions o;
  o.ConvertWords = Settings.ConvertWords;
  o.Structure = Settings.Structure;
  o.KeepCompact = Settings.KeepCompact;
  o.CommentColumnSet = Settings.CommentColumnSet;
  o.CommentColumn = Settings.CommentColumn;
  o.IndentStep = Settings.IndentStep;
  o.LineLength = Settings.LineLength;
  return o;
}

void FormatFiles(Run& run) {
  FormatOptions options = OptionsFromSettings();
  for (const FileNode& node : run.files) {
    WriteLine(node.Name);
    double start = run.disk.TimeOfDay();
    IoErrorCode = FormatFile(run.context, node.Name, options);
    Report(kReportCodes);
    double seconds = run.disk.TimeOfDay() - start;
    if (seconds < 0) seconds += kSecondsPerDay;  // formatted across midnight
    WriteLine(StatisticsLine(node.Size, SizeAfter(run, node.Name), seconds));
  }
}

void MainSequence(Run& run, const std::vector<std::string>& args) {
  WriteLine(kTitle);
  WriteLine(kNotice1);
  WriteLine(kNotice2);
  ParseCommandLine(SplitArguments(args), run.disk);
  if (Settings.InfoOnly) return;
  DosError = BuildDictionary(run.disk, Settings.ConvertWords, Settings.OwnWordsFile,
                             Settings.FunctionCase, Settings.ProcedureCase, Settings.ReservedCase,
                             Settings.TypeCase, Settings.VariableCase);
  Report(kReportCodes);
  SourceParts parts = SplitSourceSpec(SourceSpec);
  SourceSpec = parts.Name + parts.Extension;
  run.saved_dir = run.disk.GetCurrentDir();
  CheckIoResult(run.disk);
  run.disk.ChangeDir(DirectoryToEnter(parts.Directory));
  CheckIoResult(run.disk);
  BuildFileList(run);
  WriteLine();
  FormatFiles(run);
  run.disk.ChangeDir(run.saved_dir);
  CheckIoResult(run.disk);
}

// Runs once on every way out; writes nothing and ignores its own failures.
void ExitCleanup(Run& run) {
  run.disk.IoResult();
  run.disk.Erase(run.context.TempName);
  if (!run.saved_dir.empty()) run.disk.ChangeDir(run.saved_dir);
  run.disk.IoResult();
  run.files.clear();
  ClearDictionary();
}

}  // namespace

SourceParts SplitSourceSpec(const std::string& spec) {
  SourceParts parts;
  size_t dir_end = 0;
  for (size_t i = 0; i < spec.size(); ++i)
    if (IsSeparator(spec[i])) dir_end = i + 1;
  parts.Directory = spec.substr(0, dir_end);
  std::string rest = UpperCase(spec.substr(dir_end));
  size_t dot = rest.find('.');
  parts.Name = rest.substr(0, dot);
  if (dot != std::string::npos) parts.Extension = rest.substr(dot, kMaxExtensionLength);
  if (parts.Extension.empty() || parts.Extension == ".*" || parts.Extension == ".???")
    parts.Extension = kDefaultExtension;
  return parts;
}

std::string DirectoryToEnter(const std::string& dir) {
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) return dir;
  bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  return root ? dir : dir.substr(0, dir.size() - 1);
}

std::string StatisticsLine(int32_t old_size, int32_t new_size, double seconds) {
  char time[32];
  snprintf(time, sizeof time, "%3.1f", seconds);
  return "  (from " + std::to_string(old_size) + " Bytes to " + std::to_string(new_size) +
         " Bytes in " + time + " seconds)";
}

int RunKorva(const std::vector<std::string>& args, std::ostream& out, DiskInterface& disk) {
  SetConsole(out);
  ResetGlobals();
  Run run{disk, FormatContext{disk, MakeTempName(), {}}, {}, {}};
  int status = kExitSuccess;
  try {
    try {
      MainSequence(run, args);
    } catch (const std::bad_alloc&) {
      DosError = kNotEnoughMemory;
      Report(kReportCodes);
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  ExitCleanup(run);
  out.flush();
  return status;
}

int RunKorva(const std::vector<std::string>& args, std::ostream& out) {
  RealDiskInterface disk;
  return RunKorva(args, out, disk);
}

}  // namespace korva
