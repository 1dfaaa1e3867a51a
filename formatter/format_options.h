// The settings a text is formatted with: what the API shows of the passes.
#pragma once

#include <cstdint>

namespace korva {

class Dictionary;

// The language a text is read in. Turbo Pascal 6.0 knows no TRY or CLASS (they may be
// identifiers there); the later dialects of Free Pascal and Delphi lay out their blocks too.
enum class Dialect : uint8_t {
  kAuto,         // decided from the text itself (see IsLaterDialect)
  kTurboPascal,  // --mode=tp
  kLater,        // --mode=fpc or --mode=delphi
};

// The settings a file is formatted with.
struct FormatOptions {
  bool ConvertWords = true;
  bool Structure = true;
  bool KeepCompact = false;
  bool CommentColumnSet = false;
  uint16_t CommentColumn = 1;
  uint8_t IndentStep = 2;
  uint8_t LineLength = 255;
  Dialect Mode = Dialect::kAuto;
  // Columns count characters, not bytes: the engine sets it for each text, from the text
  // (common/char_columns.h); a caller's value is replaced.
  bool CountCharacters = false;
  // The builtin and own words; null: no word is converted.
  const Dictionary* Words = nullptr;
};

}  // namespace korva
