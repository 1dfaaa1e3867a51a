#include "frontend/line_ends.h"

#include "frontend/file_bytes.h"

namespace korva {

SettledText OutputText(const std::string& text, const FormatOptions& options, bool unix_ends) {
  SettledText formatted = FormatSettled(text, options);
  if (unix_ends && formatted.settled) formatted.text = WithUnixLineEnds(formatted.text);
  return formatted;
}

// Like the later passes of a three-pass run: the temporary file takes the text, then the
// formatted file's place; the backup of the first pass stays as it is.
uint16_t RewriteWithUnixLineEnds(FormatContext& context, const std::string& name) {
  DiskInterface& disk = context.Disk;
  std::string text;
  if (uint16_t code = ReadFileBytes(disk, name, &text)) return code;
  std::string unix_text = WithUnixLineEnds(text);
  if (unix_text == text) return 0;
  if (uint16_t code = WriteNewFile(disk, context.TempName, unix_text)) return code;
  disk.CopyPermissions(name, context.TempName);
  if (uint16_t code = disk.IoResult()) return code;
  disk.Erase(name);
  if (uint16_t code = disk.IoResult()) return code;
  disk.Rename(context.TempName, name);
  return disk.IoResult();
}

}  // namespace korva
