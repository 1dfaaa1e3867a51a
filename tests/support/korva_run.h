// Running the whole program in-process, and looking at what a run leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formatter/format_state.h"
#include "platform/disk_interface.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace korva::test {

struct RunResult {
  int status = -1;
  std::string console;       // everything written, banner included
  std::string after_banner;  // what follows the banner's three lines
};

// Runs Korva over `disk` with the command-line words `args`. Checks the banner (the title
// "Korva 1.01" and two notice lines of at most 32 and 26 characters, each ended by CR LF).
RunResult RunKorvaOn(DiskInterface& disk, const std::vector<std::string>& args);

// Starts the real program in `dir` with `args`, its standard output and error stream both
// going to `out_path` (the program writes nothing to the latter); returns the process id.
pid_t SpawnKorva(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& out_path);

// What a spawned program gets beyond its arguments.
struct SpawnExtras {
  std::vector<std::pair<std::string, std::string>> env;  // set in addition
  long long file_size_limit = -1;                        // RLIMIT_FSIZE in bytes; -1 for none
};

// As SpawnKorva, for any program.
pid_t SpawnProgram(const std::string& binary, const std::string& dir,
                   const std::vector<std::string>& args, const std::string& out_path,
                   const SpawnExtras& extras = {});

// Waits at most `seconds` for `pid` to end: its exit status, or minus the signal that ended it
// (-1000 when it did not end in time and was killed).
int WaitForEnd(pid_t pid, double seconds = 60);

// Waits at most `seconds` for `pid` to end and gives its exit status; -1 when it ended by a
// signal or did not end in time (it is killed then).
int WaitForExit(pid_t pid, double seconds = 60);

// `text` as a run with `options` and the builtin words in their listed case formats it,
// done in memory.
std::string FormattedText(const std::string& text, const FormatOptions& options = {});

// Every entry below `root` by relative path: a file's bytes, "<dir>" for a directory, and
// "<link>" plus the target for a symbolic link.
std::map<std::string, std::string> TreeOf(const std::string& root);

// Relative paths below `root` of entries named like a temporary file ("KORVA*.$$$").
std::vector<std::string> TempFilesBelow(const std::string& root);

// The current directory of the process.
std::string CurrentDir();

// A statistics line with its CR LF: "  (from N Bytes to M Bytes in S seconds)".
std::string StatsLine(size_t from, size_t to, const std::string& seconds = "0.0");

// A test that runs the program in its own temporary directory, which is current.
class RunTest : public testing::Test {
 protected:
  void SetUp() override;

  FaultyDisk& disk() { return *disk_; }
  // A fresh disk, without faults, queued times or recorded calls.
  void NewDisk() { disk_ = std::make_unique<FaultyDisk>(); }

  // Runs the program with clock readings of 0 after those queued before; checks that the
  // start directory is current again and that no temporary file is left.
  RunResult Run(const std::vector<std::string>& args);

  TempDir dir_;
  std::string start_;  // the current directory at the start of the test

 private:
  std::unique_ptr<FaultyDisk> disk_ = std::make_unique<FaultyDisk>();
};

}  // namespace korva::test
