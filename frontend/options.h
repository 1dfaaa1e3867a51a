// Option parsing: the command line and configuration files fill Settings and SourceSpec.
#pragma once

#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {

// Walks the (already re-split) command-line words, fills Settings and SourceSpec, or ends
// the program through Report. On return without InfoOnly, SourceSpec is not empty.
void ParseCommandLine(const std::vector<std::string>& args, DiskInterface& disk);

// Applies one argument or configuration-file word, or ends the program through Report.
void ParseOption(const std::string& arg, DiskInterface& disk);

// Applies the words of the configuration file `path` (the value of -c, cut already), or
// ends the program through Report.
void ApplyConfigFile(const std::string& path, DiskInterface& disk);

// Writes the about screen (-a).
void WriteAboutScreen();

}  // namespace korva
