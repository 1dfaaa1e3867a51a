// The spacing rules of symbols: blanks around operators and after punctuation, and the
// bookkeeping that hangs on single symbols (quote state, parentheses, ";", case labels).
#pragma once

#include <cstdint>

#include "common/char_sets.h"
#include "formatter/format_state.h"

namespace korva {

// Open parentheses of program text (8-bit, wraps); declaration sections open only at 0.
extern uint8_t ParenDepth;

// Takes the code character `c` (= Ch) into Line, reads the next one and applies the rule of
// `c`: a blank before or after it, quote-state entry, ParenDepth, ";" and case labels.
void HandleSymbol(FormatState& s, char c);

// NoteWordTaken for a word that ends in a letter and follows a number's characters: an
// exponent letter or hexadecimal digits may continue the number.
void NoteWordAfterNumber(FormatState& s);

// Notes that the word in Word was taken, for the tracking of identifiers and number literals.
inline void NoteWordTaken(FormatState& s) {
  // The blanks that IF, WHILE and UNTIL take into their word end the identifier.
  bool ends_in_letter = !s.Word.empty() && IdentChars.Has(s.Word.back());
  if (ends_in_letter && s.Number != NumberState::kNone) {
    NoteWordAfterNumber(s);
    return;
  }
  s.Number = NumberState::kNone;
  s.IdentRun = ends_in_letter;
}

}  // namespace korva
