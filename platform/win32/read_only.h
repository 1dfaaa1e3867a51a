// Windows refuses to erase or replace a read-only file, where a POSIX host looks only at the
// directory: a read-only source is formatted (and its old backup replaced) on both alike.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace korva {

// Runs `step` (true on success); when it is denied on the read-only file `path`, clears the
// attribute and runs it again, putting the attribute back if it still fails. Returns 0 or
// the Win32 error of the first attempt.
DWORD EvenIfReadOnly(const std::wstring& path, const std::function<BOOL()>& step);

}  // namespace korva
