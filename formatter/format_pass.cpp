#include "formatter/format_pass.h"

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/structure_stack.h"
#include "formatter/symbol_spacing.h"

namespace korva {

namespace {

// What ends the symbols of a piece in code: a line break, a literal or brace comment, a ";"
// (after which a new piece begins), or the first letter of a word.
constexpr CharSet kCodeStopChars = [] {
  CharSet stops = IdentChars;
  stops.Add("\n\r';{");
  return stops;
}();
constexpr CharSet kQuotedStopChars{"\n\r'*}"};
// What a quoted run takes in bulk: neither a stop character nor the end-of-file character.
constexpr CharSet kQuotedRunChars = CharSet{"\n\r'*}\x1a"}.Complement();
constexpr uint8_t kTabWidth = 8;

// Takes `c` (= Ch) inside a string literal or comment and makes the leaving transitions.
void CopyQuoted(FormatState& s, char c) {
  s.Line.push_back(c);
  NextChar(s);
  s.IdentRun = false;
  s.Number = NumberState::kNone;
  if (c == '\'' && s.QuoteState == kStringLiteral) s.QuoteState = kCode;
  if (c == '}') {
    if (s.QuoteState == kBraceComment) s.QuoteState = kCode;
    if (!s.KeepCompact && s.QuoteState == kCode && !IsLineBreak(s.Ch) && s.Ch != kBlank) {
      s.Line.push_back(kBlank);
      ++s.Column;
    }
  }
  // As the compiler reads it, "(*)" opens a comment: the star of "(*" closes nothing.
  bool opening = s.OpeningStar;
  s.OpeningStar = false;
  if (c == '*' && s.Ch == ')' && s.QuoteState == kParenStarComment && !opening)
    s.QuoteState = kCode;
}

// The first character of a piece: a word, a symbol, or a character of a literal or comment.
void BeginPiece(FormatState& s) {
  if (s.QuoteState != kCode) {
    CopyQuoted(s, s.Ch);
    return;
  }
  // The letters of a word are taken in bulk, straight into the empty Line; each still
  // counts one column.
  if (!IdentChars.Has(s.Ch)) {
    HandleSymbol(s, s.Ch);
    s.PieceOpensComment = s.QuoteState == kParenStarComment || s.QuoteState == kLineComment;
    return;
  }
  s.Column += s.InputFile->TakeRunAfter(s.Ch, IdentChars, s.Line);
  NextChar(s);
  WordMark mark = s.NextWord;
  s.NextWord = WordMark::kNone;
  // An escaped word is an identifier as written: no conversion, no structure.
  if (mark != WordMark::kEscaped)
    HandleWord(s, mark == WordMark::kLabel);
  else
    s.LastWord = 0;
  s.LastSymbol = kWordTaken;
  NoteWordTaken(s);
}

// A piece that grows past this (a long comment, literal or run of blanks) is written as it
// grows, so that memory stays flat for a piece of any length. Its last two characters stay:
// the spacing of a symbol after them still looks at them.
constexpr size_t kLongPiece = size_t{64} << 10;
constexpr size_t kKeptTail = 2;

// Writes all but the last characters of a long piece, its line start first. Nothing later
// in a piece moves its start: only a word, which begins a piece, places it anew.
void WriteLongPiece(FormatState& s) {
  if (s.Line.size() < kLongPiece) return;
  if (s.NewLine) WriteLineStart(s);
  s.NewLine = false;
  s.OutputFile->Write(std::string_view(s.Line).substr(0, s.Line.size() - kKeptTail));
  s.Line.KeepLast(kKeptTail);
  if (s.Disk->Pending()) CheckIo(s);
}

// A blank in code is spaced by no rule and ends any number or identifier: a run of them is
// taken at once, a single one, the usual case, as a character.
bool TakeBlanks(FormatState& s) {
  s.Number = NumberState::kNone;
  s.IdentRun = false;
  if (!s.InputFile->NextIsOtherThan(kBlank)) return TakeBulk(s, BlankChars, true);
  s.Line.push_back(kBlank);
  NextChar(s);
  return true;
}

// The rest of the piece: further symbols in code, further copied characters in a literal
// or comment.
void ContinuePiece(FormatState& s) {
  if (s.QuoteState == kCode) {
    while (s.QuoteState == kCode && !kCodeStopChars.Has(s.Ch) && !EndOfInput(s)) {
      if (s.Ch != kBlank)
        HandleSymbol(s, s.Ch);
      else if (!TakeBlanks(s))
        return;
      WriteLongPiece(s);
    }
    return;
  }
  while (!kQuotedStopChars.Has(s.Ch) && !EndOfInput(s)) {
    if (!TakeBulk(s, kQuotedRunChars, true)) return;
    WriteLongPiece(s);
  }
}

}  // namespace

void FormatPass(FormatState& s) {
  s.Column = 0;
  s.Indent = 0;
  s.StackTop = 0;
  s.Overflow.clear();
  s.CaseLevel = 0;
  s.LineBreaks = 0;
  s.Conditionals.clear();
  s.UntrackedConditionals = 0;
  s.QuoteState = kCode;
  s.OpeningStar = false;
  s.IdentRun = false;
  s.Number = NumberState::kNone;
  s.NextWord = WordMark::kNone;
  s.InAsm = false;
  s.LastSymbol = 0;
  s.LastWord = 0;
  s.ParenDepth = 0;  // one stray ")" must not switch off sections for later passes and files
  NextChar(s);
  bool wrote_piece = false;
  for (bool at_end = EndOfInput(s); !at_end && s.IoError == 0;) {
    s.Line.clear();
    s.NewLine = false;
    s.PieceOpensComment = false;
    if (IsLineBreak(s.Ch)) BeginLine(s);
    if (!IsLineBreak(s.Ch)) BeginPiece(s);
    ContinuePiece(s);
    at_end = EmitPiece(s);
    wrote_piece = true;
  }
  if (!wrote_piece) EmitLoneCharacter(s);
}

void BeginLine(FormatState& s) {
  if (s.QuoteState == kLineComment) s.QuoteState = kCode;
  s.Indent = 0;
  s.NewLine = true;
  // The characters are read without counting their columns: Column is set afresh below.
  // The measured indentation wraps as its 8 bits do.
  size_t blanks = 0;
  size_t tabs = 0;
  if (s.InputFile->TakeLineStart(s.Ch, s.Ch, blanks, tabs)) {
    s.Indent = static_cast<uint8_t>(blanks + tabs * kTabWidth);
  } else {
    if (s.Ch == kCr) s.Ch = s.InputFile->ReadChar();
    if (s.Ch == kLf) s.Ch = s.InputFile->ReadChar();
    while (s.Ch == kBlank || s.Ch == kTab) {
      // A run of blanks is skipped in bulk.
      s.Indent += s.Ch == kBlank ? 1 + s.InputFile->SkipBlanks() : kTabWidth;
      s.Ch = s.InputFile->ReadChar();
    }
  }
  MarkLineBreak(s);
  if (s.StackTop > 0) s.Indent = LineStartIndent(s);
  uint8_t cap = s.LineLength / 2;
  if (s.Indent > cap) s.Indent = cap;
  s.Column = s.Indent;
  s.IdentRun = false;
  s.Number = NumberState::kNone;
}

}  // namespace korva
