// Reading a whole directory with FindFirstFileW.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace korva {

// Calls `visit` for every entry of the directory `dir` but "." and "..", in the order the
// file system gives them. Returns 0, or the DOS code of the failure to read `dir`; an empty
// directory (a root has no "." either) is no failure.
uint16_t SearchDirectory(const std::wstring& dir,
                         const std::function<void(const WIN32_FIND_DATAW&)>& visit);

}  // namespace korva
