// The structure stack: word conversion, the opening and closing of structures, and the
// indentation of each new line derived from the top entry.
#pragma once

#include "common/char_sets.h"
#include "formatter/format_state.h"
#include "words/dictionary.h"

namespace korva {

// The rest of HandleWord for a word that the dictionary marks as a structure word (`mark`,
// 1 + its place in kStructureWords) and that ends its identifier: closes and opens stack
// entries. `last`: LastWord before the word.
void HandleStructureWord(FormatState& s, uint8_t mark, uint8_t last);

// A word of a class heading's parent list does not end the heading; any other word does.
inline void NoteWordInHeading(FormatState& s) {
  if (s.StackTop == 0 || !s.Overflow.empty()) return;
  StackEntry& top = s.Top();
  if (top.heading_only && s.ParenDepth == top.paren_depth) top.heading_only = false;
}

// A builtin or own word takes its listed form; it has as many letters as the source word.
inline void ConvertWord(FormatState& s, const WordForm* form) {
  if (form == nullptr) return;
  if (form->size() == s.Line.size())
    s.Line.ReplaceSameSize(form->data());
  else
    s.Line.assign(form->View());
}

// Handles the word in Line, the whole of it (Ch is the character after it): converts its
// spelling through the dictionary and, with Structure on, closes and opens stack entries; a
// `label` (a word after "@") and any word inside an ASM block but its END act on no entry.
// Inline, with one look-up for the form and the keyword: most words are identifiers, which
// only convert, and end here. A longer word is in no table, and the letters of an identifier
// that holds digits (CO80Type, End1, Type1) are no keyword, as the identifier goes on;
// either is an identifier, which ends a class's heading as any other does.
inline void HandleWord(FormatState& s, bool label = false) {
  uint8_t last = s.LastWord;
  s.LastWord = 0;
  uint8_t mark = 0;
  if (s.Line.size() <= kMaxDictWordLength) {
    WordFacts facts = s.Words->Look(WordKey(s.Line));
    if (s.ConvertWords) ConvertWord(s, facts.form);
    mark = facts.mark;
  }
  if (!s.Structure || label) return;
  if (mark != 0 && !s.IdentRun && !IsDigit(s.Ch)) return HandleStructureWord(s, mark, last);
  // Inside an ASM block an identifier acts on nothing.
  if (!s.InAsm) NoteWordInHeading(s);
}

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
