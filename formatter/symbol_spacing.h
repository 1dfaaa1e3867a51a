// The spacing rules of symbols: blanks around operators and after punctuation, and the
// bookkeeping that hangs on single symbols (quote state, parentheses, ";", case labels).
#pragma once

#include <cstdint>

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/format_state.h"

namespace korva {

// The rule of the symbol `c` just taken (not a digit): a blank before or after it,
// quote-state entry, ParenDepth, ";" and case labels. `exponent_sign`: `c` is the sign
// after a number's exponent letter.
void ApplySymbolRule(FormatState& s, char c, bool exponent_sign);

// Follows the characters of a decimal literal far enough to know its exponent letter.
inline NumberState NextNumberState(NumberState n, char c, bool in_identifier) {
  if (IsDigit(c)) {
    if (in_identifier) return NumberState::kNone;
    switch (n) {
      case NumberState::kDot:
      case NumberState::kFracDigits:
        return NumberState::kFracDigits;
      case NumberState::kHex:
        return NumberState::kHex;
      case NumberState::kIntDigits:
      case NumberState::kNone:
      default:
        return NumberState::kIntDigits;
    }
  }
  if (c == '$') return NumberState::kHex;
  if (c == '.' && n == NumberState::kIntDigits) return NumberState::kDot;
  return NumberState::kNone;
}

// Takes the code character `c` (= Ch) into Line, reads the next one and applies the rule of
// `c`: a blank before or after it, quote-state entry, ParenDepth, ";" and case labels.
inline void HandleSymbol(FormatState& s, char c) {
  bool exponent_sign = s.Number == NumberState::kExponent && (c == '+' || c == '-');
  s.Number = NextNumberState(s.Number, c, s.IdentRun);
  s.IdentRun = s.IdentRun && IsDigit(c);
  s.Line.push_back(c);
  NextChar(s);
  if (IsDigit(c)) {  // the commonest symbol has no rule
    s.LastSymbol = kWordTaken;
    return;
  }
  ApplySymbolRule(s, c, exponent_sign);
  // What opens a literal or comment is no symbol of the program's structure.
  if (s.QuoteState == kCode) s.LastSymbol = c;
}

// NoteWordTaken for a word that ends in a letter and follows a number's characters: an
// exponent letter or hexadecimal digits may continue the number.
void NoteWordAfterNumber(FormatState& s);

// Notes that the word in Line was taken, for the tracking of identifiers and number literals.
inline void NoteWordTaken(FormatState& s) {
  // The blanks that IF, WHILE and UNTIL take into their word end the identifier.
  bool ends_in_letter = !s.Line.empty() && IdentChars.Has(s.Line.back());
  if (ends_in_letter && s.Number != NumberState::kNone) {
    NoteWordAfterNumber(s);
    return;
  }
  s.Number = NumberState::kNone;
  s.IdentRun = ends_in_letter;
}

}  // namespace korva
