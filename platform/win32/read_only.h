// Windows refuses to erase or replace a read-only file, where a POSIX host looks only at the
// directory: a read-only source is formatted (and its old backup replaced) on both alike.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/win32/nt_files.h"

namespace korva {

// Gives the open file `handle` (opened with FILE_WRITE_ATTRIBUTES), whose attributes are
// `attributes`, the read-only mark `read_only`, its other attributes kept; true when it has it.
bool SetReadOnlyMark(HANDLE handle, DWORD attributes, bool read_only);

// Runs `step` (0 or a Win32 error); when it is denied on the read-only file `at`, clears the
// mark through a handle of the entry itself (never through a link), runs it again, and puts
// the mark back if it still fails. Returns 0 or the error of the first attempt.
DWORD EvenIfReadOnly(const EntryPath& at, const std::function<DWORD()>& step);

}  // namespace korva
