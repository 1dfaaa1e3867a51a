/*
 * Formats a text in memory, then converts the result's line ends on request.
 */
#include "frontend/line_ends.h"

namespace korva {

// An unsettled result skips the conversion, so even with unix_ends the caller gets its text back
// unaltered.
SettledText OutputText(const std::string& text, const FormatOptions& options, bool unix_ends) {
  SettledText formatted = FormatSettled(text, options);
  if (unix_ends && formatted.settled) formatted.text = WithUnixLineEnds(formatted.text);
  return formatted;
}

}  // namespace korva
