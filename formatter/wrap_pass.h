// The line wrapping pass: moves every piece that would reach the line length to a
// continuation line, continuing a cut string literal as a concatenation.
#pragma once

#include "formatter/format_state.h"

namespace korva {

// Runs the wrap pass from InputFile (the first pass's output) to OutputFile.
void WrapPass(FormatState& s);

}  // namespace korva
