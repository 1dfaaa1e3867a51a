// The option values that option parsing fills.
#pragma once

#include <cstdint>
#include <string>

#include "common/case_routines.h"
#include "words/word_cases.h"

namespace korva {

inline constexpr uint8_t kMinLineLength = 40;
inline constexpr uint8_t kMaxIndentStep = 10;

struct SettingsRecord {
  // What the formatter does.
  bool ConvertWords = true;       // -w clears
  bool Structure = true;          // -d:0 clears
  bool KeepCompact = false;       // -k sets
  uint8_t IndentStep = 2;         // -d:n
  uint8_t LineLength = 255;       // -s:m; 255 means no wrapping
  bool CommentColumnSet = false;  // -y:z sets
  uint16_t CommentColumn = 1;     // -y:z

  // What the run does.
  bool InfoOnly = false;       // -a, -b:x: information only, nothing formatted
  std::string OwnWordsFile;    // -o:file; empty means none
  std::string ConfigFile;      // -c:file being read
  bool WideWordChars = false;  // a configuration line was read: own words split as its words

  WordCases Cases;  // -f, -p, -r, -t, -v: letter case per category of builtin words
};

}  // namespace korva
