// The whole program as a callable entry, so tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {

// Runs Korva with the command-line words `args` (without the program name), writing the
// console to `out`; returns the exit status. Uses the real host.
int RunKorva(const std::vector<std::string>& args, std::ostream& out);
// The same over a given disk interface (tests swap in faults).
int RunKorva(const std::vector<std::string>& args, std::ostream& out, DiskInterface& disk);

}  // namespace korva
