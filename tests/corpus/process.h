// Running another program (Korva itself, the Pascal compiler) and collecting what it says.
#pragma once

#include <string>
#include <vector>

namespace korva::test {

struct ProcessResult {
  int status = -1;     // the exit status; 128 + the signal number when a signal ended it
  std::string output;  // standard output and standard error together
};

// Runs `argv` (argv[0] looked up in PATH) in the directory `dir`, without a shell, and waits
// for it. A program that cannot be started gives status 127.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir);

}  // namespace korva::test
