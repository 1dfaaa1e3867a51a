#include "formatter/wrap_pass.h"

#include <algorithm>

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/format_pass.h"
#include "formatter/wrap_lexer.h"

namespace korva {

namespace {

enum class Binding : uint8_t { kUnknown, kFree, kIndexed };

struct WrapState {
  bool StartInString = false;           // the current piece began inside a string literal
  bool LineHasText = false;             // the output line holds more than blanks before the piece
  Binding Literal = Binding::kUnknown;  // of the literal the last piece ended in
  // Blanks that end the piece after Line, held as a count, so that a run of any length costs
  // no memory.
  size_t Blanks = 0;
  WrapLexer Lexer;
};

// What a run of non-break characters takes in bulk.
constexpr CharSet kWrapRunChars = [] {
  CharSet stops = WrapBreakChars;
  stops.Add("\r\n\x1a");
  return stops.Complement();
}();

// The blanks held as a count join Line: something other than blanks follows them.
void PutBlanks(FormatState& s, WrapState& w) {
  for (; w.Blanks > 0; --w.Blanks) s.Line.push_back(kBlank);
}

void Take(FormatState& s, WrapState& w) {
  PutBlanks(s, w);
  w.Lexer.Take(s.Ch);
  s.Line.push_back(s.Ch);
  NextChar(s);
}

// Takes Ch, a blank, and the blanks after it as a count, as one at a time would: after the
// first, a blank changes nothing the lexer follows.
void TakeBlanks(FormatState& s, WrapState& w) {
  w.Lexer.Take(kBlank);
  size_t more = s.InputFile->SkipBlanks();
  w.Blanks += 1 + more;
  s.Column = static_cast<uint8_t>(s.Column + more);
  NextChar(s);
}

// Takes Ch and the run of non-break characters after it, as one at a time would: the
// text's last character stays the lookahead.
void TakeRun(FormatState& s, WrapState& w) {
  PutBlanks(s, w);
  size_t start = s.Line.size();
  TakeBulk(s, kWrapRunChars);
  w.Lexer.TakeSpan(std::string_view(s.Line).substr(start));
}

// The text from the lookahead character on, read ahead as far as it is asked for.
class TextAhead {
 public:
  TextAhead(char first, TextFile& file) : first_(first), file_(file) {}
  // The character `i` places on; Ctrl-Z after the text's end.
  char operator[](size_t i) {
    if (i == 0) return first_;
    if (i > rest_.size()) rest_ = file_.Ahead(std::max(i, 2 * rest_.size()));
    return i <= rest_.size() ? rest_[i - 1] : kEndOfFile;
  }
  // Where `closer` next begins at or after `from`, or where the text ends.
  size_t Find(std::string_view closer, size_t from) {
    size_t i = from;
    while ((*this)[i] != kEndOfFile &&
           !((*this)[i] == closer[0] && (closer.size() == 1 || (*this)[i + 1] == closer[1])))
      ++i;
    return i;
  }

 private:
  char first_;
  TextFile& file_;
  std::string_view rest_;
};

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Where the run of literal parts and control characters that `text` continues (from inside
// a literal) ends: a literal ends at its closing quote or its line end.
size_t LiteralRunEnd(TextAhead& text) {
  size_t i = 0;
  bool in_literal = true;
  for (char c = text[i]; c != kEndOfFile; c = text[i]) {
    if (in_literal) {
      if (IsLineBreak(c)) break;
      if (c == '\'' && text[i + 1] == '\'')
        ++i;  // a doubled quote
      else if (c == '\'')
        in_literal = false;
      ++i;
    } else if (c == '\'') {
      in_literal = true;
      ++i;
    } else if (c == '#' && (IsDigit(text[i + 1]) || text[i + 1] == '$')) {
      for (i += 2; IsHexDigit(text[i]);) ++i;
    } else if (c == '^' && text[i + 1] != kEndOfFile) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

// Whether an index ("[", "(.") or a member's "." (not "..", nor ".)") follows the literal
// that `text` continues, after its further parts and control characters, white space and
// comments. Such a literal binds tighter than "+" and is never cut.
bool IndexFollowsLiteral(TextAhead& text) {
  for (size_t i = LiteralRunEnd(text);;) {
    char c = text[i];
    char next = text[i + 1];
    if (c == ' ' || c == '\t' || IsLineBreak(c))
      ++i;
    else if (c == '{')
      i = text.Find("}", i) + 1;
    else if (c == '(' && next == '*')
      i = text.Find("*)", i + 2) + 2;
    else if (c == '/' && next == '/')
      while (text[i] != kEndOfFile && !IsLineBreak(text[i])) ++i;
    else
      return c == '[' || (c == '(' && next == '.') || (c == '.' && next != '.' && next != ')');
  }
}

// While the last piece ends inside a literal that must stay whole; decided once per literal.
bool KeepsLiteralWhole(FormatState& s, WrapState& w) {
  if (!w.Lexer.InString()) {
    w.Literal = Binding::kUnknown;
    return false;
  }
  if (w.Literal == Binding::kUnknown) {
    TextAhead text(s.Ch, *s.InputFile);
    w.Literal = IndexFollowsLiteral(text) ? Binding::kIndexed : Binding::kFree;
  }
  return w.Literal == Binding::kIndexed;
}

// A run of non-break characters, then the run of break characters after it; repeated where
// a cut after it would split a token.
void TakePiece(FormatState& s, WrapState& w) {
  for (;;) {
    if (!WrapBreakChars.Has(s.Ch) && !IsLineBreak(s.Ch) && !EndOfInput(s)) TakeRun(s, w);
    while (WrapBreakChars.Has(s.Ch))
      if (s.Ch == kBlank)
        TakeBlanks(s, w);
      else
        Take(s, w);
    // Asked at every piece's end, so that each literal gets its own decision; a literal left
    // open ends at its line end, which no piece takes.
    bool whole = KeepsLiteralWhole(s, w) && !IsLineBreak(s.Ch);
    if (!(whole || w.Lexer.MustJoin(s.Ch)) || EndOfInput(s)) return;
  }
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
  s.Column = static_cast<uint8_t>(ColumnsOf(s, carried) + w.Blanks + s.Indent);
  s.Line.assign(prefix + carried);
}

// Writes the piece, the blanks held as a count after it.
void EmitWrapPiece(FormatState& s, WrapState& w) {
  // At the end of the input Ch follows the blanks.
  if (EndOfInput(s)) PutBlanks(s, w);
  EmitPiece(s);
  if (w.Blanks == 0) return;
  s.OutputFile->WriteBlanks(w.Blanks);
  w.Blanks = 0;
  if (s.Disk->Pending()) CheckIo(s);
}

// A line that ends within the line length, its line break already buffered, is cut nowhere:
// it goes out as one piece, and the lexer follows it as it would piece by piece. False,
// with nothing taken, for any other line.
bool TakeFittingLine(FormatState& s, WrapState& w) {
  if (IsLineBreak(s.Ch) || EndOfInput(s)) return false;
  std::optional<std::string_view> rest = s.InputFile->BufferedLine();
  if (!rest) return false;
  size_t columns = ColumnsOf(s, *rest);
  if (s.Indent + 1 + columns > s.LineLength - 1u) return false;
  s.Line.push_back(s.Ch);
  s.Line.append(*rest);
  s.InputFile->Advance(rest->size());
  s.Column = static_cast<uint8_t>(s.Column + columns);
  NextChar(s);
  w.Lexer.TakeSpan(s.Line);
  w.LineHasText = HasText(s.Line);
  w.StartInString = w.Lexer.InString();
  EmitPiece(s);
  return true;
}

}  // namespace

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
    EmitWrapPiece(s, w);
    wrote_piece = true;
  }
  if (!wrote_piece) EmitLoneCharacter(s);
}

}  // namespace korva
