// A path for the Win32 API, from a name the program holds.
#pragma once

#include <string>

#include "platform/disk_interface.h"

namespace korva {

// `path` in UTF-16 in `*wide`. A path that is no UTF-8 names no file the host could have:
// it leaves "path not found" pending on `disk` and returns false.
bool WidePath(DiskInterface& disk, const std::string& path, std::wstring* wide);

}  // namespace korva
