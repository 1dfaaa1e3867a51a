// The settings a text is formatted with: what the API shows of the passes.
#pragma once

#include <cstdint>

namespace korva {

class Dictionary;

// The settings a file is formatted with.
struct FormatOptions {
  bool ConvertWords = true;
  bool Structure = true;
  bool KeepCompact = false;
  bool CommentColumnSet = false;
  uint16_t CommentColumn = 1;
  uint8_t IndentStep = 2;
  uint8_t LineLength = 255;
  // The builtin and own words; null: no word is converted.
  const Dictionary* Words = nullptr;
};

}  // namespace korva
