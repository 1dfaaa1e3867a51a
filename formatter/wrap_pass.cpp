#include "formatter/wrap_pass.h"

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/format_pass.h"
#include "formatter/wrap_lexer.h"

namespace korva {

namespace {

struct WrapState {
  bool StartInString = false;  // the current piece began inside a string literal
  bool LineHasText = false;    // the output line holds more than blanks before the piece
  WrapLexer Lexer;
};

// What a run of non-break characters takes in bulk.
constexpr CharSet kWrapRunChars = [] {
  CharSet stops = WrapBreakChars;
  stops.Add("\r\n\x1a");
  return stops.Complement();
}();

void Take(FormatState& s, WrapState& w) {
  w.Lexer.Take(s.Ch);
  s.Line.push_back(s.Ch);
  NextChar(s);
}

// Takes Ch and the run of non-break characters after it, as one at a time would: the
// text's last character stays the lookahead.
void TakeRun(FormatState& s, WrapState& w) {
  size_t start = s.Line.size();
  TakeBulk(s, kWrapRunChars);
  w.Lexer.TakeSpan(std::string_view(s.Line).substr(start));
}

// A run of non-break characters, then the run of break characters after it; repeated where
// a cut after it would split a token.
void TakePiece(FormatState& s, WrapState& w) {
  do {
    if (!WrapBreakChars.Has(s.Ch) && !IsLineBreak(s.Ch) && !EndOfInput(s)) TakeRun(s, w);
    while (WrapBreakChars.Has(s.Ch)) Take(s, w);
  } while (w.Lexer.MustJoin(s.Ch) && !EndOfInput(s));
}

bool HasText(std::string_view text) {
  return text.find_first_not_of(kBlank) != text.npos;
}

// The text a cut literal's piece carries to the next line: its closing quote stays behind,
// while a doubled quote, or a closing quote that control characters follow ('abc'#13), is
// kept and the literal reopened in front of it.
std::string CarriedText(const FormatState& s, const WrapState& w) {
  std::string_view line = s.Line;
  if (!w.StartInString) return std::string(line);
  bool closing_quote = line.starts_with('\'') && !line.starts_with("''") &&
                       !(line.size() > 1 && (line[1] == '#' || line[1] == '^'));
  return closing_quote ? std::string(line.substr(1)) : "+'" + std::string(line);
}

// A piece moves when it would reach the line length, unless the move would leave a blank
// line behind or carry nothing but blanks.
void WrapPiece(FormatState& s, WrapState& w) {
  if (s.Column <= s.LineLength - 1 || !w.LineHasText) return;
  std::string carried = CarriedText(s, w);
  if (!HasText(carried)) return;
  std::string prefix = w.StartInString ? "'\r\n" : "\r\n";
  prefix.append(s.Indent, kBlank);
  s.Column = static_cast<uint8_t>(carried.size() + s.Indent);
  s.Line.assign(prefix + carried);
}

}  // namespace

// A line that ends within the line length, its line break already buffered, is cut nowhere:
// it goes out as one piece, and the lexer follows it as it would piece by piece. False,
// with nothing taken, for any other line.
bool TakeFittingLine(FormatState& s, WrapState& w) {
  if (IsLineBreak(s.Ch) || EndOfInput(s)) return false;
  std::optional<std::string_view> rest = s.InputFile->BufferedLine();
  if (!rest || s.Indent + 1 + rest->size() > s.LineLength - 1u) return false;
  s.Line.push_back(s.Ch);
  s.Line.append(*rest);
  s.InputFile->Advance(rest->size());
  s.Column = static_cast<uint8_t>(s.Column + rest->size());
  NextChar(s);
  w.Lexer.TakeSpan(s.Line);
  w.LineHasText = HasText(s.Line);
  w.StartInString = w.Lexer.InString();
  EmitPiece(s);
  return true;
}

void WrapPass(FormatState& s) {
  s.Column = 0;
  s.Indent = 0;
  s.StackTop = 0;
  s.Overflow.clear();
  WrapState w;
  NextChar(s);
  bool wrote_piece = false;
  while (!EndOfInput(s) && s.IoError == 0) {
    s.Line.clear();
    s.NewLine = false;
    s.PieceOpensComment = false;
    if (IsLineBreak(s.Ch)) {
      BeginLine(s);
      w.Lexer.LineBreak();
      w.LineHasText = false;
      if (TakeFittingLine(s, w)) {
        wrote_piece = true;
        continue;
      }
    }
    TakePiece(s, w);
    bool had_text = w.LineHasText;
    WrapPiece(s, w);
    w.LineHasText = had_text || HasText(s.Line);
    w.StartInString = w.Lexer.InString();
    EmitPiece(s);
    wrote_piece = true;
  }
  if (!wrote_piece) EmitLoneCharacter(s);
}

}  // namespace korva
