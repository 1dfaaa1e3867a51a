#include "frontend/in_place.h"

#include <utility>

#include "common/error_codes.h"
#include "formatter/temporaries.h"

namespace korva {

namespace {

constexpr size_t kExtensionLength = 4;  // a full stop and three characters

// The formatted text in a private file beside the target, so that one rename puts it there;
// the file stays open, for what it gets of the old one.
uint16_t WriteResult(Temporaries& temps, const std::string& dir, const std::string& text,
                     std::string* result, std::unique_ptr<FileHandle>* file) {
  *file = temps.Create(dir, result);
  if (*file == nullptr) return temps.disk().IoResultOr(kDiskWriteError);
  return (*file)->Write(text.data(), text.size());
}

// The old text gets the backup name in one step, replacing an older backup unless this run
// wrote it (then the file stays as it is, as when an old backup cannot be erased). A file
// that is rewritten in place gets a copy: a link would be rewritten with it.
uint16_t SaveBackup(FormatContext& context, Temporaries& temps, FileHandle& current,
                    const std::string& backup, bool may_link) {
  DiskInterface& disk = context.Disk;
  if (context.WrittenBackups.contains(backup)) return kAccessDenied;
  // Where no old backup is there, one link gives the old text its name.
  if (may_link && disk.LinkAsNew(current, backup)) {
    context.WrittenBackups.insert(backup);
    return 0;
  }
  std::string saved;
  disk.SaveCopy(current, DirectoryOf(backup), &saved, may_link);
  if (uint16_t code = disk.IoResult()) return code;
  temps.Hold(saved);
  disk.Replace(saved, backup);
  if (uint16_t code = disk.IoResult()) return code;
  temps.Release(saved);
  context.WrittenBackups.insert(backup);
  return 0;
}

// The one change of the source name: `result` takes the place of `target`; or, `in_place`,
// its bytes are written over the file that was read, so that all its names see them and it
// keeps its owner. False when the target is no longer that file.
bool PutInPlace(DiskInterface& disk, Temporaries& temps, const std::string& target,
                const std::string& result, FileHandle* result_file, const FileStamp& stamp,
                bool in_place, uint16_t* code) {
  if (in_place) {
    bool same = disk.Overwrite(result, result_file, target, stamp);
    *code = disk.IoResult();
    return same;
  }
  disk.Replace(result, target);
  *code = disk.IoResult();
  if (*code == 0) temps.Release(result);
  return true;
}

// The private file of the formatted text, open, with nothing left to write.
uint16_t OpenResult(DiskInterface& disk, Temporaries& temps, const std::string& target,
                    FormattedFile& f, std::string* result, std::unique_ptr<FileHandle>* file) {
  if (f.reserve_code != 0) return f.reserve_code;
  if (f.sink != nullptr) {
    *file = std::move(f.sink);
    return (*file)->Write(f.outcome.text.data(), f.outcome.text.size());
  }
  if (result->empty()) return WriteResult(temps, DirectoryOf(target), f.outcome.text, result, file);
  // A streamed text: its file as the engine left it open. Only a host without readers of its
  // own opens it again, in the held directory, never through a link; either way it must be
  // the file the engine made (no other one put under its name) and have no other name.
  *file = std::move(f.streamed);
  if (*file == nullptr) *file = disk.OpenRead(*result);
  if (*file == nullptr) return disk.IoResultOr(kDiskReadError);
  FileStamp now = (*file)->Stamp();
  bool same = now.valid && f.made.valid && now.device == f.made.device && now.inode == f.made.inode;
  return same && now.links == 1 ? 0 : kAccessDenied;
}

}  // namespace

uint16_t PlanReplacement(FormatContext& context, const std::string& name, ReplacementPlan* plan) {
  DiskInterface& disk = context.Disk;
  // Through a symbolic link the file it leads to is formatted, so its text lands beside it.
  plan->target = disk.FileBehind(name);
  if (uint16_t code = disk.IoResult()) return code;
  plan->backup = BackupNameOf(name);
  for (const std::string& path : {plan->target, plan->backup}) {
    uint16_t code = 0;
    plan->held.emplace_back(disk, DirName(path), &code);
    if (code != 0) return code;
  }
  // A directory that takes no new file may still hold a text that needs no change.
  plan->blocked = disk.CheckReplaceable(plan->target, plan->backup);
  if (plan->blocked == 0 && context.WrittenBackups.contains(plan->backup))
    plan->blocked = kAccessDenied;
  return 0;
}

FormattedFile FormatTarget(FormatContext& context, const ReplacementPlan& plan,
                           const FormatOptions& options, const std::string& dir, bool reserve) {
  FormattedFile f;
  LineEndForm form = context.UnixLineEnds ? LineEndForm::kUnix : LineEndForm::kDos;
  SourceText source;
  if (uint16_t code = ReadSource(context.Disk, plan.target, context.InMemoryBound, &source)) {
    f.outcome = {Verdict::kFailed, {}, 0, code};
    return f;
  }
  if (source.in_memory) {
    DiskInterface& disk = context.Disk;
    // The private file that will take the text exists while the work goes on: a run stopped
    // meanwhile is seen to leave none behind.
    auto make_sink = [&] {
      std::string name;
      f.sink = disk.CreateTemporary(dir, &name);
      if (f.sink == nullptr)
        f.reserve_code = disk.IoResultOr(kDiskWriteError);
      else
        f.file = name;
    };
    f.outcome = FormatWith(options, source.text, form, reserve ? ChangeHook(make_sink) : nullptr);
    f.input = std::move(source.text);
    f.stamp = source.stamp;
    return f;
  }
  StreamedOutcome streamed =
      FormatStreamed(options, context.Disk, plan.target, dir, form, std::move(source.file));
  f.outcome = std::move(streamed.outcome);
  f.file = std::move(streamed.file);
  f.made = streamed.made;
  f.streamed = std::move(streamed.result);
  f.source = std::move(streamed.source);
  f.held = std::move(streamed.held);
  // Where the host made the engine open the name again, it must still be the file first
  // read, or the file that gets the text is not the one that was asked for (Install leaves
  // it as changed meanwhile).
  f.stamp = streamed.stamp.SameFile(source.stamp) ? streamed.stamp : FileStamp{};
  return f;
}

void StageInstall(FormatContext& context, const ReplacementPlan& plan, FormattedFile& f) {
  DiskInterface& disk = context.Disk;
  const std::string& target = plan.target;
  StagedInstall& staged = f.staged;
  staged = StagedInstall{};
  staged.staged = true;
  Temporaries temps(disk);
  // What replaces the file looks at it through an open of its own, below; a host that gives
  // a file no new name while it is open (Windows) must see no other.
  f.source.reset();
  std::string result = std::exchange(f.file, std::string());
  if (!result.empty()) temps.Hold(result);
  if (plan.blocked != 0) {
    staged.code = plan.blocked;
    return;
  }
  std::unique_ptr<FileHandle> file;
  if (uint16_t code = OpenResult(disk, temps, target, f, &result, &file)) {
    staged.code = code;
    return;
  }
  const FileStamp& read = f.stamp;
  staged.current = disk.OpenRead(target);
  if (staged.current == nullptr) {
    staged.code = disk.IoResultOr(kDiskReadError);
    return;
  }
  FileStamp now = staged.current->Stamp();
  if (!now.SameFile(read)) {
    staged.outcome = FileOutcome::kChangedMeanwhile;
    return;
  }
  // The names the file had when it was read: a name that another run links to it meanwhile
  // (its backup) must not make this run rewrite the file in place, under that backup. A new
  // file that cannot get the owner, group and mode of the old one never takes its place: the
  // old file is rewritten instead, so no one loses a file to the run.
  staged.in_place = read.links > 1 || !disk.CopyPermissions(*staged.current, *file);
  // Its size as written, from the descriptor: the name may lead elsewhere by the time it is shown.
  staged.written = file->Stamp();
  // A rewrite in place reads the text through its own open, not its name.
  staged.reader = staged.in_place ? file->ReadAgain() : nullptr;
  file->StartWriteBack();
  if (uint16_t code = file->Close()) {
    staged.code = code;
    return;
  }
  staged.ready = true;
  temps.Release(result);
  f.file = std::move(result);
}

namespace {

// The backup and the rename of a staged installation.
uint16_t CompleteInstall(FormatContext& context, const ReplacementPlan& plan, FormattedFile& f,
                         FileOutcome* outcome) {
  DiskInterface& disk = context.Disk;
  const std::string& target = plan.target;
  StagedInstall& staged = f.staged;
  *outcome = staged.outcome;
  Temporaries temps(disk);
  std::string result = std::exchange(f.file, std::string());
  if (!result.empty()) temps.Hold(result);
  if (!staged.ready) return staged.code;
  std::unique_ptr<FileHandle> current = std::move(staged.current);
  const FileStamp& read = f.stamp;
  // Staged before its turn: the name must still lead to the file that was read.
  *outcome = FileOutcome::kChangedMeanwhile;
  if (staged.ahead) {
    FileStamp now = disk.StampOf(target);
    disk.IoResult();
    if (!now.SameFile(read)) return 0;
  }
  *outcome = FileOutcome::kUnchanged;
  bool in_place = staged.in_place;
  // The source stays open to the end: its backup holds a turn that concurrent runs wait for.
  if (uint16_t code = SaveBackup(context, temps, *current, plan.backup, !in_place)) return code;
  // The last look, right before the name changes.
  *outcome = FileOutcome::kChangedMeanwhile;
  FileStamp last = disk.StampOf(target);
  disk.IoResult();  // a source that is gone meanwhile is left alone like a changed one
  if (!last.SameFile(read)) return 0;
#ifdef _WIN32
  // Windows gives no name a new file while a handle holds the old one open; its runs take
  // turns by the host layer's own lock instead.
  current->Close();
  current.reset();
#endif
  uint16_t code = 0;
  if (!PutInPlace(disk, temps, target, result, staged.reader.get(), read, in_place, &code))
    return 0;
  *outcome = FileOutcome::kReplaced;
  if (code == 0)
    f.installed_size =
        staged.written.valid ? staged.written.size : static_cast<int64_t>(f.outcome.text.size());
  return code;
}

}  // namespace

uint16_t Install(FormatContext& context, const ReplacementPlan& plan, FormattedFile& f,
                 FileOutcome* outcome) {
  if (!f.staged.staged) StageInstall(context, plan, f);
  return CompleteInstall(context, plan, f, outcome);
}

Outcome FormatInPlace(FormatContext& context, const std::string& name, const FormatOptions& options,
                      FileOutcome* replaced, int64_t* size) {
  PreparedFile prepared = PrepareInPlace(context, name, options);
  return FinishInPlace(context, prepared, replaced, size);
}

PreparedFile PrepareInPlace(FormatContext& context, const std::string& name,
                            const FormatOptions& options) {
  PreparedFile p;
  p.planned = PlanReplacement(context, name, &p.plan);
  if (p.planned != 0) return p;
  const ReplacementPlan& plan = p.plan;
  std::string dir = plan.blocked == 0 ? DirectoryOf(plan.target) : context.ScratchDir;
  p.formatted = FormatTarget(context, plan, options, dir, plan.blocked == 0);
  return p;
}

void StageInPlace(FormatContext& context, PreparedFile& p) {
  if (p.planned != 0 || p.formatted.outcome.verdict != Verdict::kFormatted) return;
  StageInstall(context, p.plan, p.formatted);
  p.formatted.staged.ahead = true;
}

Outcome FinishInPlace(FormatContext& context, PreparedFile& p, FileOutcome* replaced,
                      int64_t* size) {
  *replaced = FileOutcome::kUnchanged;
  int64_t ignored = -1;
  if (size == nullptr) size = &ignored;
  *size = -1;
  if (p.planned != 0) return {Verdict::kFailed, {}, 0, p.planned};
  FormattedFile& formatted = p.formatted;
  if (formatted.stamp.valid) *size = formatted.stamp.size;
  if (formatted.outcome.verdict != Verdict::kFormatted) {
    DropFormattedFile(context.Disk, formatted);
    return std::move(formatted.outcome);
  }
  uint16_t code = Install(context, p.plan, formatted, replaced);
  if (formatted.installed_size >= 0) *size = formatted.installed_size;
  if (code != 0) return {Verdict::kFailed, {}, 0, code};
  return std::move(formatted.outcome);
}

void DropFormattedFile(DiskInterface& disk, FormattedFile& f) {
  if (f.sink != nullptr) f.sink->Close();
  f.sink.reset();
  f.staged = StagedInstall{};
  f.streamed.reset();
  f.source.reset();
  if (!f.file.empty()) {
    disk.Erase(f.file);
    disk.IoResult();
    f.file.clear();
  }
  f.held = DirectoryHold();
}

std::string BackupNameOf(const std::string& name) {
  bool has_extension =
      name.size() >= kExtensionLength && name[name.size() - kExtensionLength] == '.';
  return (has_extension ? name.substr(0, name.size() - kExtensionLength) : name) + ".BAK";
}

}  // namespace korva
