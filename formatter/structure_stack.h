// The structure stack: word conversion, the opening and closing of structures, and the
// indentation of each new line derived from the top entry.
#pragma once

#include "formatter/format_state.h"

namespace korva {

// Handles the word in Line, the whole of it (Ch is the character after it): converts its spelling
// through the dictionary and, with Structure on, closes and opens stack entries; a `label` (a word
// after "@") and any word inside an ASM block but its END act on no entry.
void HandleWord(FormatState& s, bool label = false);

// At a ";" in code: pops the entries that last only to the end of a statement.
void PopTransient(FormatState& s);

// Pushes an entry; on a full stack only its closer is kept aside, without any layout, so
// that the word or ";" that matches it still pairs with it.
void PushEntry(FormatState& s, const StackEntry& entry);

// Marks every open entry as having seen a line break.
inline void MarkLineBreak(FormatState& s) {
  ++s.LineBreaks;
}

// The indentation of a new line prescribed by the top entry; only while StackTop > 0.
inline uint8_t LineStartIndent(const FormatState& s) {
  const StackEntry& top = s.Top();
  if (top.closer == Closer::kThen || top.closer == Closer::kDo ||
      top.closer == Closer::kUntilSemicolon)
    return top.align;
  if (top.body_at_indent) return top.indent;
  return static_cast<uint8_t>(s.IndentStep + top.indent);
}

}  // namespace korva
