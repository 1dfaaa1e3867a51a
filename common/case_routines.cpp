/*
 * Byte-by-byte case copies for ASCII: both functions edit their own copy, so the length never
 * changes.
 */
#include "common/case_routines.h"

namespace korva {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCaseChar(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

}  // namespace korva
