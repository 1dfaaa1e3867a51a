// The spacing rules of symbols: blanks around operators and after punctuation, and the
// bookkeeping that hangs on single symbols (quote state, parentheses, ";", case labels).
#pragma once

#include <cstdint>

#include "formatter/format_state.h"

namespace korva {

// Open parentheses of program text (8-bit, wraps); declaration sections open only at 0.
extern uint8_t ParenDepth;

// Takes the code character `c` (= Ch) into Line, reads the next one and applies the rule of
// `c`: a blank before or after it, quote-state entry, ParenDepth, ";" and case labels.
void HandleSymbol(FormatState& s, char c);

// Notes that the word in Word was taken, for the tracking of identifiers and number literals.
void NoteWordTaken(FormatState& s);

}  // namespace korva
