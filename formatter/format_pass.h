// The format pass: cuts the text into pieces, sets line starts, keeps string literals and
// comments apart from code, and hands words and symbols to their rules.
#pragma once

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/format_state.h"

namespace korva {

// Runs one format pass from InputFile to OutputFile.
void FormatPass(FormatState& s);

// At a line break in Ch: consumes it and the next line's leading blanks and tabs, and sets
// NewLine, Indent (from the structure stack, or the measured whitespace) and Column.
void BeginLine(FormatState& s);

// Takes Ch and the run of `members` after it into Line, as taking them one at a time
// would: the text's last character stays the lookahead. False when that happened.
inline bool TakeBulk(FormatState& s, const CharSet& members, bool in_parts = false) {
  size_t taken = in_parts ? s.InputFile->TakePartAfter(s.Ch, members, s.Line)
                          : s.InputFile->TakeRunAfter(s.Ch, members, s.Line);
  // A blank takes one column.
  s.Column += &members == &BlankChars
                  ? taken
                  : ColumnsOf(s, std::string_view(s.Line).substr(s.Line.size() - taken));
  if (taken > 0 && EndOfInput(s)) {
    s.Ch = s.Line.back();
    s.Line.pop_back();
    return false;
  }
  NextChar(s);
  return true;
}

}  // namespace korva
