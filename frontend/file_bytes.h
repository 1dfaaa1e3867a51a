// Whole files as bytes, for the modes that look at a text as one piece.
#pragma once

#include <cstdint>
#include <string>

#include "platform/disk_interface.h"

namespace korva {

// Reads all bytes of `name` into `*bytes`; returns 0 or the DOS code of the failure.
uint16_t ReadFileBytes(DiskInterface& disk, const std::string& name, std::string* bytes);

// Creates `name` exclusively and writes `bytes` to it; returns 0 or the DOS code of the
// failure (a file created before the failure stays for the caller to erase).
uint16_t WriteNewFile(DiskInterface& disk, const std::string& name, const std::string& bytes);

}  // namespace korva
