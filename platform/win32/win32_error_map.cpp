/*
 * Translates Win32 errors by a linear search of a fixed table in which several errors may share
 * one code. Device faults hold a marker there instead of a code, settled by whether the failed
 * operation was a write. The directory variant changes a single case and hands the rest to the
 * general lookup.
 */
#include "platform/win32/win32_error_map.h"

#include <windows.h>

#include "common/error_codes.h"

namespace korva {

namespace {

constexpr uint16_t kDriveNotReady = 152;
// Stands for a fault of the device: 100 when reading, 101 when writing.
constexpr uint16_t kDeviceFault = 0;

struct Win32Code {
  DWORD error;
  uint16_t code;
};

// Windows keeps the DOS numbers for the errors DOS had; the rest are its own.
constexpr Win32Code kWin32Codes[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kPathNotFound},
    {ERROR_BAD_NETPATH, kPathNotFound},
    {ERROR_BAD_NET_NAME, kPathNotFound},
    {ERROR_BAD_PATHNAME, kPathNotFound},
    {ERROR_INVALID_NAME, kPathNotFound},
    {ERROR_DIRECTORY, kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, kAccessDenied},
    {ERROR_SHARING_VIOLATION, kAccessDenied},
    {ERROR_LOCK_VIOLATION, kAccessDenied},
    {ERROR_FILE_EXISTS, kAccessDenied},
    {ERROR_ALREADY_EXISTS, kAccessDenied},
    {ERROR_NOT_ENOUGH_MEMORY, kNotEnoughMemory},
    {ERROR_OUTOFMEMORY, kNotEnoughMemory},
    {ERROR_INVALID_DRIVE, kInvalidDrive},
    {ERROR_NO_MORE_FILES, kNoMoreFiles},
    {ERROR_WRITE_PROTECT, kWriteProtected},
    {ERROR_NOT_READY, kDriveNotReady},
    {ERROR_HANDLE_DISK_FULL, kDiskWriteError},
    {ERROR_DISK_FULL, kDiskWriteError},
    {ERROR_WRITE_FAULT, kDiskWriteError},
    {ERROR_READ_FAULT, kDiskReadError},
    {ERROR_CRC, kDeviceFault},
    {ERROR_SEEK, kDeviceFault},
    {ERROR_SECTOR_NOT_FOUND, kDeviceFault},
    {ERROR_GEN_FAILURE, kDeviceFault},
    {ERROR_IO_DEVICE, kDeviceFault},
};

}  // namespace

uint16_t DosCodeFromWin32(unsigned long error, bool writing) {
  for (const Win32Code& entry : kWin32Codes) {
    if (entry.error != error) continue;
    // The marker must not be returned: it is 0, which callers such as the directory listing use
    // for success.
    if (entry.code != kDeviceFault) return entry.code;
    return writing ? kDiskWriteError : kDiskReadError;
  }
  // Error 0 has no entry either, so it too comes back as a failure code.
  return kAccessDenied;
}

uint16_t DirectoryCodeFromWin32(unsigned long error) {
  // Entering a directory writes nothing, so a device fault such as ERROR_CRC gives the read error.
  return error == ERROR_FILE_NOT_FOUND ? kPathNotFound : DosCodeFromWin32(error, false);
}

}  // namespace korva
