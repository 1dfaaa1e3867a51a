// In place, the emitter of the plain run: one replacement plan per file, computed once (what
// --check predicts from as well), then the stamp checks, the backup link and one rename.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "platform/disk_interface.h"

namespace korva {

// What the files of one run share.
struct FormatContext {
  DiskInterface& Disk;
  std::set<std::string> WrittenBackups;  // backups this run wrote; never erased again
  bool UnixLineEnds = false;             // LF line breaks and no final Ctrl-Z
  std::string ScratchDir;  // with its "/": where texts without a directory of their own go
  int64_t InMemoryBound = korva::InMemoryBound();  // a larger text streams through private files
};

// How the old text of a file would give way to its formatted one.
struct ReplacementPlan {
  std::string target;    // the file the source name leads to (through a symbolic link)
  std::string backup;    // the name the old text gets
  uint16_t blocked = 0;  // the code that replacing would meet, known in advance (0: none)
  // The directories of the target and the backup, held from the plan on: every later step
  // works in them as they were then, whatever is put under their names.
  std::vector<DirectoryHold> held;
};

// The plan for `name` of the current directory; 0 or the code of the failed look-up.
uint16_t PlanReplacement(FormatContext& context, const std::string& name, ReplacementPlan* plan);

// How the replacement of a formatted file ended.
enum class FileOutcome {
  kReplaced,          // the old text is the backup, the formatted text under the name
  kUnchanged,         // nothing was touched
  kChangedMeanwhile,  // the file changed after it was read: left alone
};

// The first step of an installation, which changes nothing the user sees: the private file
// of the text complete and closed with what the old file grants, the old file open again
// and still the file that was read.
struct StagedInstall {
  bool staged = false;  // the step ran
  bool ready = false;   // and left the backup and the rename to do; else the installation
                        // ended with `code` and `outcome`
  bool ahead = false;   // ran before its turn: the name is looked at once more
  uint16_t code = 0;
  FileOutcome outcome = FileOutcome::kUnchanged;
  std::unique_ptr<FileHandle> current;  // the old file, open
  bool in_place = false;                // its bytes are rewritten, no new file takes its place
  FileStamp written;                    // the private file as written
  std::unique_ptr<FileHandle> reader;   // in place: the private file, to be read through its open
};

// A file's text and its outcome: in memory, or in a private file when it streamed.
struct FormattedFile {
  Outcome outcome;    // kFormatted: the text is in outcome.text, or in `file`
  std::string input;  // the text as read, unless it streamed
  std::string file;  // the private file of the formatted text (streamed, or reserved); the caller's
  FileStamp made;    // a streamed text's file as it was created
  // A streamed text's file, open since the engine wrote it, and its source's one open: what
  // reads either again goes through these (null where the host gives no reader of its own).
  std::unique_ptr<FileHandle> streamed;
  std::unique_ptr<FileHandle> source;
  DirectoryHold held;                // a streamed text's directory, held while its file is there
  std::unique_ptr<FileHandle> sink;  // the reserved file, open for the text in memory
  uint16_t reserve_code = 0;         // why the reserved file could not be made
  FileStamp stamp;                   // the file as it was read
  int64_t installed_size = -1;       // the text's size, once Install put it in the file's place
  StagedInstall staged;
};

// Reads and formats `plan.target`; a text above the context's bound streams through private
// files of `dir` (with its "/"). With `reserve`, the private file for a text in memory is
// made in `dir` as soon as the text is known to change, before the runs that confirm it.
FormattedFile FormatTarget(FormatContext& context, const ReplacementPlan& plan,
                           const FormatOptions& options, const std::string& dir,
                           bool reserve = false);

// The first step of Install, which may run before its turn (see StagedInstall); Install then
// does the rest.
void StageInstall(FormatContext& context, const ReplacementPlan& plan, FormattedFile& formatted);

// Puts the formatted text of `formatted` in the place of the plan's target: the backup link
// first, then one rename. Returns 0 or the code of the failed operation; after a failure the
// source and its backup are as they were and no private file remains.
uint16_t Install(FormatContext& context, const ReplacementPlan& plan, FormattedFile& formatted,
                 FileOutcome* outcome);

// The in-place act on `name` of the current directory: plan, Format, Install. Returns the
// outcome; a kFormatted one was installed, or left as `*replaced` says; a failure of the plan
// or of the installation turns it into kFailed with its code. `*size` gets the size of the
// file under the name afterwards as the run's own descriptors saw it (the text it put there,
// else the file as read), or -1 when the file was not read.
Outcome FormatInPlace(FormatContext& context, const std::string& name, const FormatOptions& options,
                      FileOutcome* replaced, int64_t* size = nullptr);

// The same in two steps, so that files can be formatted beside each other and installed in
// turn: the plan and the formatted text, which change nothing the user sees...
struct PreparedFile {
  uint16_t planned = 0;  // the code of a failed plan
  ReplacementPlan plan;
  FormattedFile formatted;
};
PreparedFile PrepareInPlace(FormatContext& context, const std::string& name,
                            const FormatOptions& options);
// ...the first step of the installation, where the file is to be replaced (that too changes
// nothing the user sees)...
void StageInPlace(FormatContext& context, PreparedFile& prepared);
// ...then the installation: what FormatInPlace returns.
Outcome FinishInPlace(FormatContext& context, PreparedFile& prepared, FileOutcome* replaced,
                      int64_t* size = nullptr);

// Erases the private file of a streamed text that is not installed.
void DropFormattedFile(DiskInterface& disk, FormattedFile& formatted);

// The backup name: "TEST.PAS" gives "TEST.BAK"; a name without a three-character extension
// keeps its whole name ("TEST.PA.BAK", "TEST.BAK" for "TEST").
std::string BackupNameOf(const std::string& source_name);

}  // namespace korva
