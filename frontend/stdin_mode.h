// --stdin: Korva as a filter, for editors' format-on-save and for pipes.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/long_options.h"
#include "platform/disk_interface.h"

namespace korva {

// Parses the option words as on the command line (a source name, and --check, --diff or
// --recursive, are bad options), then formats all of `in` and writes the result alone to
// `out`, as an in-place run would write the file. Messages go to the console; every
// failure is reported and ends the program.
void FilterText(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                DiskInterface& disk, const LongOptions& long_options);

}  // namespace korva
