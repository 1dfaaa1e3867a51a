// Names for private files: the host's process id keeps concurrent runs apart.
#pragma once

#include <string>

namespace korva {

// A temporary-file name unique to this run and call, in the look of "KORVA.$$$".
std::string MakeTempName();

}  // namespace korva
