/*
 * Joins the strict UTF-8 decoder to the disk's pending error, so callers need only test the
 * result.
 */
#include "platform/win32/wide_path.h"

#include "common/error_codes.h"
#include "platform/win32/wide_text.h"

namespace korva {

bool WidePath(DiskInterface& disk, const std::string& path, std::wstring* wide) {
  if (WideFromUtf8(path, wide)) return true;
  disk.SetPending(kPathNotFound);
  return false;
}

}  // namespace korva
