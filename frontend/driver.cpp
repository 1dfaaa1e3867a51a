#include "frontend/driver.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>

#include "common/case_routines.h"
#include "common/error_codes.h"
#include "common/quoted_name.h"
#include "frontend/check_mode.h"
#include "frontend/console.h"
#include "frontend/file_pool.h"
#include "frontend/korva.h"
#include "frontend/long_options.h"
#include "frontend/recursive_search.h"
#include "frontend/reporter.h"
#include "frontend/stdin_mode.h"
#ifdef KORVA_TEST_HOOKS
#include "formatter/char_io.h"
#endif
#include "platform/cpu_cores.h"
#include "platform/disk_interface.h"
#include "platform/step_hook.h"
#include "style/options.h"
#include "style/settings.h"
#include "style/style_loader.h"
#include "style/style_lookup.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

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
  LongOptions extras;
  std::string saved_dir;
  std::vector<FileNode> files;
  DirectoryTree tree;       // with --recursive: the source's directory and those below it
  size_t current_tree = 0;  // with --recursive: the one of them that is current
  bool changes = false;     // with --check or --diff: some file would change
  SettingsRecord settings;  // from the command line
  std::string source;       // the source name or pattern
  Style style;              // what the files are formatted with, unless a korva.cfg is found
  std::optional<StyleLookup> lookup;        // finds each file's korva.cfg
  std::optional<TreeConfigs> tree_configs;  // with the lookup and --recursive: those of the tree
  std::string files_dir;                    // with the lookup: the source's directory, absolute
  std::string shown_config;                 // with --show-config: the one named last
  // With the lookup: the nearest korva.cfg of the source's directory (above the tree's root
  // with --recursive), looked up once, for every file that finds none nearer.
  std::optional<LookedUp> outer_config;
};

bool IsSeparator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

// True for a non-empty run of "*" and "?": an extension that stands for any extension.
bool OnlyWildcards(std::string_view ext) {
  return !ext.empty() && ext.find_first_not_of("*?") == std::string_view::npos;
}

bool Refused(const std::string& name) {
  std::string tail = UpperCase(name.size() < 4 ? name : name.substr(name.size() - 4));
  for (std::string_view ext : kRefusedExtensions)
    if (tail == ext) return true;
  return false;
}

void BuildFileList(Run& run) {
  if (run.extras.Recursive) {
    run.disk.FollowLinks(false);  // nothing outside the tree is read or written
    std::function<void(size_t, const std::string&)> read_config;
    if (run.tree_configs)
      read_config = [&run](size_t i, const std::string& path) {
        run.tree_configs->ReadCurrent(run.tree, i, path);
      };
    run.files = TreeFileList(run.disk, run.tree, run.source, run.extras.Verbose, read_config);
    return;
  }
  run.files = MatchingFiles(run.disk, run.source, "");
  if (run.files.empty()) DosError = kFileNotFound;
  Report(kReportCodes);
}

// The plain run's emitter: the formatted text replaces the file. A text that does not settle,
// someone else's newer text, and a text whose tokens the formatter would change stay as they
// are; the run goes on and ends as failed.
void ReportReplacement(const FileNode& node, const Outcome& outcome, FileOutcome replaced) {
  switch (outcome.verdict) {
    case Verdict::kSame:
      break;
    case Verdict::kFormatted:
      if (replaced == FileOutcome::kChangedMeanwhile) ReportAndGoOn(kChangedMeanwhile);
      break;
    case Verdict::kUnsettled:
    case Verdict::kNoProgram:
      ReportAndGoOn(outcome.code);
      break;
    case Verdict::kRefused:
      ReportRefusal(ShownName(node), outcome.line, outcome.open_literal_line);
      break;
    case Verdict::kFailed:
      SetFailureCode(outcome.code);
      break;
  }
  Report(kReportCodes);
}

// `*size` gets the file's size afterwards (see FormatInPlace).
void ReplaceFile(Run& run, const FileNode& node, const FormatOptions& options, int64_t* size) {
  FileOutcome replaced = FileOutcome::kUnchanged;
  Outcome outcome = FormatInPlace(run.context, node.Name, options, &replaced, size);
  ReportReplacement(node, outcome, replaced);
}

// The seconds from `start` to `end`, also across midnight.
double Elapsed(double start, double end) {
  return end < start ? end - start + kSecondsPerDay : end - start;
}

// The per-file loop of every mode: name line, Format, emitter, statistics line.
void FormatOneFile(Run& run, const FileNode& node, const FormatOptions& options) {
  WriteLine(ShownName(node));
  // The name is out before the work on it begins: a run stopped by a signal has named the
  // file it left as it was.
  Console().flush();
  double start = run.disk.TimeOfDay();
  int64_t size = -1;
  ReplaceFile(run, node, options, &size);
  double seconds = Elapsed(start, run.disk.TimeOfDay());
  // The new size as the run's descriptors saw it, never by the name, which may lead elsewhere.
  WriteLine(StatisticsLine(node.Size, size >= 0 ? size : node.Size, seconds));
}

// Each directory of the tree is formatted as a run there would do it, with its own backups.
void EnterDirectoryOf(Run& run, const FileNode& node) {
  if (node.Tree == run.current_tree) return;
  EnterDirectoryOf(run.tree, node);
  run.current_tree = node.Tree;
  run.context.WrittenBackups.clear();
}

// The style of the files of `node`'s directory: its korva.cfg or the nearest above, else the
// command line's. A file that gives no style is named and ends the run, as a bad -c file does.
const Style& StyleOf(Run& run, const FileNode& node) {
  if (!run.lookup) return run.style;
  // In a tree, those of its directories as the walk read them; above it, from its root up.
  LookedUp found = run.tree_configs ? run.tree_configs->For(node.Tree) : LookedUp{};
  if (found.loaded == nullptr) {
    if (!run.outer_config)
      run.outer_config = run.lookup->LookUpIn(run.files_dir, run.tree_configs.has_value());
    found = *run.outer_config;
  }
  std::string shown = found.config.empty() ? "none" : QuotedName(found.config);
  if (run.extras.ShowConfig && shown != run.shown_config)
    WriteLine(std::string(kConfigName) + ": " + shown);
  run.shown_config = shown;
  if (found.loaded == nullptr) return run.style;
  const StyleOrError& loaded = *found.loaded;
  if (loaded.style) return *loaded.style;
  WriteLine(RefusedConfigLine(found));
  EndWithText(loaded.message, loaded.exit_status);
}

// In a tree, a file that vanished or became unreadable since the listing (or was swapped for
// a link) is named with its message, and the run goes on with the next one.
bool StillReadable(DiskInterface& disk, const FileNode& node) {
  if (disk.OpenRead(node.Name) != nullptr) return true;
  WriteLine(ShownName(node));
  ReportAndGoOn(disk.IoResult());
  return false;
}

bool FormatFilesBeside(Run& run);

void FormatFiles(Run& run) {
  if (FormatFilesBeside(run)) return;
  for (const FileNode& node : run.files) {
    if (run.extras.Recursive) EnterDirectoryOf(run, node);
    // --mode holds for every file, whichever korva.cfg gives its style.
    Style style = StyleOf(run, node);
    style.format.Mode = run.extras.Mode;
    if (run.extras.Recursive && !StillReadable(run.disk, node)) continue;
    if (run.extras.CheckOnly())
      run.changes |= CheckFile(run.context, node.Name, ShownName(node), style, run.extras);
    else
      FormatOneFile(run, node, style.format);
  }
}

// Files beside each other: each on a disk of its own, in its own directory, the steps that
// change nothing the user sees on a pool of threads, the rest in the list's order.

// The files of one directory that share a backup name take turns, each seeing the backups
// that those before it wrote.
using WrittenBackups = std::shared_ptr<std::set<std::string>>;

// The files that the jobs read, each by its identity with the first job that read it: a job
// whose file an earlier one read (two names of one file, a link to another file of the run)
// takes it again in its turn, as a run one file after another would find it.
class ReadFiles {
 public:
  void Note(const FileStamp& stamp, size_t job) {
    if (!stamp.valid) return;
    std::lock_guard lock(mutex_);
    auto [it, added] = first_.try_emplace({stamp.device, stamp.inode}, job);
    if (!added && job < it->second) it->second = job;
  }
  bool ReadBefore(const FileStamp& stamp, size_t job) {
    if (!stamp.valid) return false;
    std::lock_guard lock(mutex_);
    auto it = first_.find({stamp.device, stamp.inode});
    return it != first_.end() && it->second < job;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<uint64_t, uint64_t>, size_t> first_;
};

// What the jobs of one pool share.
struct PoolShared {
  // The last job of each directory and backup name, with the backups written up to it (made
  // on the calling thread alone).
  std::map<std::pair<size_t, std::string>, std::pair<size_t, WrittenBackups>> backups;
  ReadFiles read;
};

// One file's job.
struct FileJob {
  std::unique_ptr<DiskInterface> disk;  // first: the others hold directories on it
  std::optional<FormatContext> context;
  Style style;
  const FileNode* node = nullptr;
  size_t index = 0;
  WrittenBackups seen;     // by the job before it with its backup name, or none
  WrittenBackups written;  // by it and those before it
  bool readable = true;
  bool changes = false;  // with --check or --diff
  PreparedFile prepared;
  double seconds = 0;
};

void PrepareJob(Run& run, PoolShared& shared, FileJob& job) {
  const FileNode& node = *job.node;
  DiskInterface& disk = *job.disk;
  if (job.seen) job.context->WrittenBackups = *job.seen;
  if (run.extras.Recursive && !StillReadable(disk, node)) {
    job.readable = false;
    return;
  }
  if (run.extras.CheckOnly()) {
    job.changes = CheckFile(*job.context, node.Name, ShownName(node), job.style, run.extras);
    return;
  }
  WriteLine(ShownName(node));
  double start = disk.TimeOfDay();
  job.prepared = PrepareInPlace(*job.context, node.Name, job.style.format);
  shared.read.Note(job.prepared.formatted.stamp, job.index);
  // Its turn is left with the backup and the rename alone.
  if (!shared.read.ReadBefore(job.prepared.formatted.stamp, job.index))
    StageInPlace(*job.context, job.prepared);
  job.seconds = Elapsed(start, disk.TimeOfDay());
}

void FinishJob(Run& run, PoolShared& shared, FileJob& job) {
  const FileNode& node = *job.node;
  DiskInterface& disk = *job.disk;
  if (job.readable && run.extras.CheckOnly()) run.changes |= job.changes;
  if (job.readable && !run.extras.CheckOnly()) {
    double start = disk.TimeOfDay();
    if (shared.read.ReadBefore(job.prepared.formatted.stamp, job.index)) {
      DropFormattedFile(disk, job.prepared.formatted);
      job.prepared = PrepareInPlace(*job.context, node.Name, job.style.format);
    }
    FileOutcome replaced = FileOutcome::kUnchanged;
    int64_t size = -1;
    Outcome outcome = FinishInPlace(*job.context, job.prepared, &replaced, &size);
    ReportReplacement(node, outcome, replaced);
    job.seconds += Elapsed(start, disk.TimeOfDay());
    WriteLine(StatisticsLine(node.Size, size >= 0 ? size : node.Size, job.seconds));
  }
  *job.written = job.context->WrittenBackups;
}

// Job `i` of the list, made in the list's order: its directory held as the listing saw it,
// its style, its disk.
PoolJob MakeJob(Run& run, PoolShared& shared, size_t i) {
  auto job = std::make_shared<FileJob>();
  const FileNode& node = run.files[i];
  job->node = &node;
  job->index = i;
  intptr_t dir = run.extras.Recursive ? HoldDirectoryOf(run.tree, node) : -1;
  job->disk = run.disk.ForTask(dir);
  if (job->disk == nullptr) {
    IoErrorCode = kTooManyOpenFiles;
    Report(kReportCodes);
  }
  job->style = StyleOf(run, node);
  job->style.format.Mode = run.extras.Mode;
  const FormatContext& c = run.context;
  job->context.emplace(
      FormatContext{*job->disk, {}, c.UnixLineEnds, c.ScratchDir, c.InMemoryBound});
  PoolJob pool_job;
  auto& last = shared.backups[{node.Tree, BackupNameOf(node.Name)}];
  if (last.second) {
    pool_job.after = last.first;
    job->seen = last.second;
  }
  job->written = std::make_shared<std::set<std::string>>();
  last = {i, job->written};
  pool_job.prepare = [&run, &shared, job] { PrepareJob(run, shared, *job); };
  pool_job.finish = [&run, &shared, job] { FinishJob(run, shared, *job); };
  return pool_job;
}

#ifdef KORVA_TEST_HOOKS
unsigned pool_threads_for_testing = 0;
#endif

// Formats the files on a pool of threads, one for each usable core that no other work of the
// run holds; false where that is one (then the files take their turns on this thread, as
// ever) or the host keeps no tasks.
bool FormatFilesBeside(Run& run) {
  size_t wanted = std::min<size_t>({UsableCores(), kMaxPoolThreads, run.files.size()});
#ifdef KORVA_TEST_HOOKS
  // Seams that act between single steps, or count them, need the steps one at a time.
  if (StepHookSet() || TestPassDamage.times > 0) return false;
  if (pool_threads_for_testing != 0) wanted = pool_threads_for_testing;
#endif
  if (wanted < 2 || run.disk.ForTask(-1) == nullptr) return false;
  CoreLease extra(static_cast<unsigned>(wanted - 1));
  unsigned threads = 1 + extra.count();
#ifdef KORVA_TEST_HOOKS
  if (pool_threads_for_testing != 0) threads = pool_threads_for_testing;
#endif
  if (threads < 2) return false;
  PoolShared shared;
  RunPool(
      run.files.size(), threads, [&](size_t i) { return MakeJob(run, shared, i); },
      [&](size_t i) { return run.files[i].Size; }, &extra);
  return true;
}

// The option words that follow a found korva.cfg: the command line's, without the source
// name, each own-words name read from where the run began.
std::vector<std::string> WordsAfterConfig(const Run& run, std::vector<std::string> words) {
  std::erase_if(words, [](const std::string& word) { return !word.starts_with('-'); });
  return AnchoredWords(std::move(words), run.saved_dir);
}

void WriteBanner() {
  WriteLine(kTitle);
  WriteLine(kNotice1);
  WriteLine(kNotice2);
}

// --help: the usage text of -h, followed by the long options.
void ShowHelp() {
  WriteBanner();
  try {
    Report(kReportUsage, kExitSuccess);
  } catch (const ProgramEnd&) {
    // Report ends the run after the usage text; the long options still belong to it.
    WriteLongOptionHelp();
    throw;
  }
}

void ParseWords(Run& run, const std::vector<std::string>& words) {
  // Long options alone are no request for the usage text: the source name is missing.
  if (words.empty() && run.extras.Any()) Report(kReportUsage);
  OptionParse p(Console(), run.disk);
  if (std::optional<int> ended = ParseCommandLine(words, p)) throw ProgramEnd{*ended};
  run.settings = p.settings;
  run.source = p.source;
}

void MainSequence(Run& run, const std::vector<std::string>& words) {
  WriteBanner();
  ParseWords(run, words);
  if (run.settings.InfoOnly) return;
  StyleOrError loaded = StyleFromSettings(run.settings, run.disk);
  if (!loaded.style) EndWithText(loaded.message, loaded.exit_status);
  run.style = std::move(*loaded.style);
  SourceParts parts = SplitSourceSpec(run.source);
  run.source = parts.Name + parts.Extension;
  run.saved_dir = run.disk.GetCurrentDir();
  CheckIoResult(run.disk);
  run.disk.ChangeDir(DirectoryToEnter(parts.Directory));
  CheckIoResult(run.disk);
  if (FindsConfig(run.extras, words)) {
    run.files_dir = run.disk.GetCurrentDir();
    CheckIoResult(run.disk);
    run.lookup.emplace(run.disk, WordsAfterConfig(run, words));
    run.lookup->HoldCurrent(run.files_dir);
    if (run.extras.Recursive)
      run.tree_configs.emplace(run.disk, WordsAfterConfig(run, words), run.files_dir);
  }
  BuildFileList(run);
  WriteLine();
  FormatFiles(run);
  run.disk.ChangeDir(run.saved_dir);
  CheckIoResult(run.disk);
}

void Dispatch(Run& run, const std::vector<std::string>& words, std::istream& in,
              std::ostream& out) {
  if (run.extras.Help) return ShowHelp();
  if (run.extras.Version) return WriteBanner();
  if (run.extras.Lsp) Report(kReportBadOption);  // the server takes no word but --mode
  // Each names what only one mode has.
  if (!run.extras.StdinName.empty() && !run.extras.Stdin) Report(kReportBadOption);
  if (run.extras.ShowConfig && !run.extras.CheckOnly()) Report(kReportBadOption);
  if (run.extras.Verbose && !run.extras.Recursive) Report(kReportBadOption);
  if (run.extras.Stdin) return FilterText(words, in, out, run.disk, run.extras);
  MainSequence(run, words);
}

// The status of a run whose output was lost or not (a full disk, /dev/full): output that
// never arrived is no success. A run that failed already has told why.
int StatusAfterFlush(std::ostream& out, std::ostream& err, int status) {
  out.flush();
  err.flush();
  if (out && err) return status;
  if (status != kExitFailure && err)
    err << "\r\n" << IoMessage(kDiskWriteError) << "\r\n" << std::flush;
  return kExitFailure;
}

// Runs once on every way out; writes nothing and ignores its own failures.
void ExitCleanup(Run& run) {
  run.disk.IoResult();
  run.disk.EraseTemporaries();
  if (!run.saved_dir.empty()) run.disk.ChangeDir(run.saved_dir);
  run.disk.IoResult();
  run.files.clear();
}

}  // namespace

#ifdef KORVA_TEST_HOOKS
void SetPoolThreadsForTesting(unsigned threads) {
  pool_threads_for_testing = threads;
}
#endif

std::string ShownName(const FileNode& node) {
  return QuotedName(node.Directory.empty() ? node.Name : node.Directory + "/" + node.Name);
}

std::vector<FileNode> MatchingFiles(DiskInterface& disk, const std::string& pattern,
                                    const std::string& directory,
                                    std::vector<std::string>* links_left_out) {
  std::vector<DirEntry> entries;
  DosError = disk.FindEntries(pattern, &entries);
  if (DosError == kNoMoreFiles) DosError = 0;
  if (DosError != 0 && !directory.empty()) WriteLine(QuotedName(directory + "/"));
  Report(kReportCodes);
  // Only files are formatted: a directory, FIFO, device or dangling link that matches is
  // no text, and must not stop the run after earlier files were rewritten. In a tree a link
  // may lead out of it: none is followed.
  std::erase_if(entries, [&](const DirEntry& entry) {
    bool left_out = entry.link && links_left_out != nullptr;
    if (left_out) links_left_out->push_back(entry.name);
    return !entry.regular || left_out;
  });
  std::vector<FileNode> files;
  for (const DirEntry& entry : entries)
    if (Refused(entry.name)) Report(kReportBadInput);
  // The files are formatted in the reverse of the search order.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    files.push_back(FileNode{entry->name, entry->size, directory});
  return files;
}

SourceParts SplitSourceSpec(const std::string& source) {
  SourceParts parts;
  size_t dir_end = 0;
  for (size_t i = 0; i < source.size(); ++i)
    if (IsSeparator(source[i])) dir_end = i + 1;
  parts.Directory = source.substr(0, dir_end);
  std::string rest = UpperCase(source.substr(dir_end));
  // The extension follows the last full stop: "main.pas.orig" is no ".PAS" file.
  size_t dot = rest.rfind('.');
  parts.Name = rest.substr(0, dot);
  if (dot != std::string::npos) parts.Extension = rest.substr(dot);
  if (parts.Extension.empty() || OnlyWildcards(std::string_view(parts.Extension).substr(1)))
    parts.Extension = kDefaultExtension;
  return parts;
}

std::string DirectoryToEnter(const std::string& dir) {
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) return dir;
  bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  return root ? dir : dir.substr(0, dir.size() - 1);
}

std::string StatisticsLine(int64_t old_size, int64_t new_size, double seconds) {
  char time[32];
  snprintf(time, sizeof time, "%3.1f", seconds);
  return "  (from " + std::to_string(old_size) + " Bytes to " + std::to_string(new_size) +
         " Bytes in " + time + " seconds)";
}

int RunKorva(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, DiskInterface& disk) {
  std::vector<std::string> words = ArgumentWords(args);
  LongOptions extras = TakeLongOptions(words);
  // A filter's standard output carries the text alone.
  bool filter = extras.Stdin && !extras.Help && !extras.Version;
  SetConsole(filter ? err : out);
  ResetErrorCodes();
  FormatContext context{disk, {}, extras.Unix, disk.ScratchDir() + "/"};
  Run run{disk, context, extras, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  int status = kExitSuccess;
  try {
    try {
      Dispatch(run, words, in, out);
    } catch (const std::bad_alloc&) {
      DosError = kNotEnoughMemory;
      Report(kReportCodes);
    }
    if (run.changes) status = kExitChanges;
    if (FailureGoneOn) status = kExitFailure;
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  ExitCleanup(run);
  status = StatusAfterFlush(out, err, status);
  SetConsole(std::cout);  // the caller's streams may not outlive the run
  return status;
}

int RunKorva(const std::vector<std::string>& args, std::ostream& out, DiskInterface& disk) {
  return RunKorva(args, std::cin, out, std::cerr, disk);
}

int RunKorva(const std::vector<std::string>& args, std::ostream& out) {
  RealDiskInterface disk;
  return RunKorva(args, out, disk);
}

}  // namespace korva
