#include <windows.h>

#include <algorithm>

#include "common/error_codes.h"
#include "platform/subdirectories.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/wide_text.h"

namespace korva {

// Junctions and directory links are reparse points: like symbolic links on POSIX hosts,
// they are not walked, so no tree is formatted twice or outside itself.
uint16_t ListSubdirectories(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  std::wstring wide;
  if (!WideFromUtf8(dir, &wide)) return kPathNotFound;
  uint16_t code = SearchDirectory(wide, [&](const WIN32_FIND_DATAW& found) {
    DWORD attributes = found.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return;
    std::string name = Utf8FromWide(found.cFileName);
    if (!name.starts_with('.')) names->push_back(name);  // dotted ones are private
  });
  if (code != 0) return code;
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace korva
