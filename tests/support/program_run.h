// Running the real program as a process, with no shell between (so that any name can be an
// argument), and collecting its exit status and both output streams.
#pragma once

#include <string>
#include <vector>

namespace korva::test {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when it ended by a signal or did not end in time
  std::string out;  // standard output, unless it went to `stdout_path`
  std::string err;  // standard error
};

// Where the process's standard streams come from and go to.
struct ProgramIo {
  std::string input{};        // standard input, unless `stdin_path` is given
  std::string stdin_path{};   // a path to open as standard input instead ("." for a directory)
  std::string stdout_path{};  // a path to open as standard output instead ("/dev/full")
  std::string stderr_path{};  // a path to open as standard error instead
};

// Runs the program in `dir` with `args`; gives up (and fails the test) after 60 seconds.
ProgramResult RunProgram(const std::string& dir, const std::vector<std::string>& args,
                         const ProgramIo& io = {});

}  // namespace korva::test
