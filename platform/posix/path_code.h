// The DOS code of a failed host call on a path, shared by the host layer's files.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

// The code of errno value `err` met on `host_path`: a missing directory on the way to it
// is 3, a missing file 2, anything else as DosCodeFromErrno maps it.
uint16_t PathCode(int err, const std::string& host_path, bool writing);

}  // namespace korva
