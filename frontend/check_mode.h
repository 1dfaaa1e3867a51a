// --check and --diff: every pass in memory, nothing written to disk.
#pragma once

#include <string>

#include "formatter/style.h"
#include "frontend/long_options.h"
#include "platform/disk_interface.h"

namespace korva {

// Formats `name` of the current directory in memory; when its text would change, writes
// `shown_name` as its name line and, with --diff, the unified diff. Returns whether it would
// change. A failed read is reported after the name line and ends the program.
bool CheckFile(DiskInterface& disk, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options);

}  // namespace korva
