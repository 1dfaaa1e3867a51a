// The line wrapping pass: moves every piece that would reach the line length to a
// continuation line, continuing a cut string literal as a concatenation.
#pragma once

#include "formatter/format_state.h"

namespace korva {

// How much of one piece, and of the text ahead of a literal, the pass holds in memory where
// its input can be read again (the rest is read again when it is needed); elsewhere it holds
// them whole.
inline constexpr size_t kHeldPieceBound = size_t{1} << 20;

#ifdef KORVA_TEST_HOOKS
// For tests: the bound becomes `bytes` (kHeldPieceBound again when it is 0), so that short
// pieces take the way of long ones.
void SetHeldPieceBoundForTesting(size_t bytes);
#endif

// Runs the wrap pass from InputFile (the first pass's output) to OutputFile.
void WrapPass(FormatState& s);

}  // namespace korva
