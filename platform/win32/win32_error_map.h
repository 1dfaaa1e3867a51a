// Win32 error codes as the DOS codes the program reports.
#pragma once

#include <cstdint>

namespace korva {

// The DOS code of the Win32 error `error`; `writing` picks 101 over 100 for a device fault.
// Codes Windows kept from DOS stay as they are; anything unknown is 5 ("File access denied").
uint16_t DosCodeFromWin32(unsigned long error, bool writing);

// The code of a failed attempt to enter a directory: a missing one is "path not found".
uint16_t DirectoryCodeFromWin32(unsigned long error);

}  // namespace korva
