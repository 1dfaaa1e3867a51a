// The whole program as a callable entry, so tests can run it in-process.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {

// Runs Korva with the command-line words `args` (without the program name), writing the
// console to `out`; returns the exit status. Uses the real host.
int RunKorva(const std::vector<std::string>& args, std::ostream& out);
// The same over a given disk interface (tests swap in faults); with --stdin the text comes
// from the process's standard input and the messages go to its error stream.
int RunKorva(const std::vector<std::string>& args, std::ostream& out, DiskInterface& disk);
// The same with the standard streams given: with --stdin the text is read from `in`, the
// formatted text alone goes to `out` and the messages to `err`; otherwise the console is
// `out` and `in` and `err` are not used.
int RunKorva(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, DiskInterface& disk);

}  // namespace korva
