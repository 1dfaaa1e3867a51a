// The option values of the run and the source name, filled by option parsing.
#pragma once

#include <cstdint>
#include <string>

#include "common/case_routines.h"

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
  bool InfoOnly = false;     // -a, -b:x: information only, nothing formatted
  std::string OwnWordsFile;  // -o:file; empty means none
  std::string ConfigFile;    // -c:file being read

  // Letter case per category of builtin words.
  CaseMode FunctionCase = kMixedCase;
  CaseMode ProcedureCase = kMixedCase;
  CaseMode ReservedCase = kMixedCase;
  CaseMode TypeCase = kMixedCase;
  CaseMode VariableCase = kMixedCase;
};

// The run's settings; reset at the start of every run.
extern SettingsRecord Settings;
// The source name or pattern as the user wrote it; empty until one is given.
extern std::string SourceSpec;

}  // namespace korva
