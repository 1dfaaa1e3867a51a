// The formatting API: a text and a style in, the formatted text or a refusal out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/style.h"

namespace korva {

// How the formatted text ends its lines.
enum class LineEndForm {
  kDos,   // CR LF line breaks and the final Ctrl-Z, as in a formatted file
  kUnix,  // LF line breaks, no Ctrl-Z (as --unix)
};

struct FormatOutcome {
  bool ok = true;       // false: the text was refused; `text` is then empty
  std::string text;     // the formatted text
  std::string message;  // why it was refused: the message line the driver would print
  size_t line = 0;      // the line of the first difference when the token guard refused
  uint16_t code = 0;    // the result code of the refusal: kTextUnsettled, kNotEnoughMemory, ...
};

// Formats `text` with `style`; touches no program-wide state; safe on many threads at once.
FormatOutcome FormatSource(const Style& style, std::string_view text, LineEndForm form);

// `text` with every CR LF turned into LF and the Ctrl-Z characters at its end dropped; a
// tail after the program text stays as it is, behind one Ctrl-Z.
std::string WithUnixLineEnds(const std::string& text);

}  // namespace korva
