#include "formatter/wrap_pass.h"

#include <algorithm>
#include <array>

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/format_pass.h"
#include "formatter/second_reading.h"
#include "formatter/wrap_lexer.h"

namespace korva {

namespace {

// How much of a piece, and of the text ahead of a literal, the pass holds where its input
// can be read again: the rest is read again when it is needed.
#ifdef KORVA_TEST_HOOKS
size_t held_bound = kHeldPieceBound;
#else
constexpr size_t held_bound = kHeldPieceBound;
#endif

// The characters at the start of a piece that stay in Line while the ones after them are
// read again: all that the line start and a carried literal look at.
constexpr size_t kHeadKept = 2;

enum class Binding : uint8_t { kUnknown, kFree, kIndexed };

struct WrapState {
  explicit WrapState(FormatState& s) : Ahead(*s.InputFile, *s.Disk), Again(*s.InputFile, *s.Disk) {}
  bool StartInString = false;           // the current piece began inside a string literal
  bool LineHasText = false;             // the output line holds more than blanks before the piece
  Binding Literal = Binding::kUnknown;  // of the literal the last piece ended in
  // Blanks that end the piece after Line, held as a count, so that a run of any length costs
  // no memory.
  size_t Blanks = 0;
  WrapLexer Lexer;
  // The input read again: far ahead of a literal, and behind for a long piece's middle.
  SecondReading Ahead;
  SecondReading Again;
  // A piece longer than the bound keeps its first kHeadKept characters and its last ones in
  // Line; the ones between (the hole) are read again when it goes out.
  uint64_t PieceStart = 0;  // the input offset of the piece's first character
  uint64_t HoleSize = 0;
  uint64_t HoleColumns = 0;
  bool HoleHasText = false;
};

// What a run of non-break characters takes in bulk.
constexpr CharSet kWrapRunChars = [] {
  CharSet stops = WrapBreakChars;
  stops.Add("\r\n\x1a");
  return stops.Complement();
}();

bool HasText(std::string_view text) {
  return text.find_first_not_of(kBlank) != text.npos;
}

// A piece that has grown past the bound gives its middle to the hole, where the input can be
// read again; else it is held whole.
void HoldLittle(FormatState& s, WrapState& w) {
  if (s.Line.size() <= held_bound || !w.Again.Usable()) return;
  std::string_view hole = std::string_view(s.Line).substr(kHeadKept);
  w.HoleSize += hole.size();
  w.HoleColumns += ColumnsOf(s, hole);
  w.HoleHasText = w.HoleHasText || HasText(hole);
  s.Line.KeepFirst(kHeadKept);
}

// The blanks held as a count join Line: something other than blanks follows them. A block
// at a time, so that a long run inside a piece goes to its hole.
void PutBlanks(FormatState& s, WrapState& w) {
  static constexpr std::array<char, 4096> kBlanks = [] {
    std::array<char, 4096> blanks{};
    blanks.fill(kBlank);
    return blanks;
  }();
  while (w.Blanks > 0) {
    size_t n = std::min(w.Blanks, kBlanks.size());
    s.Line.append(kBlanks.data(), n);
    w.Blanks -= n;
    HoldLittle(s, w);
  }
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
// text's last character stays the lookahead. A buffer at a time, so that a long run goes to
// the piece's hole.
void TakeRun(FormatState& s, WrapState& w) {
  PutBlanks(s, w);
  do {
    size_t start = s.Line.size();
    bool more = TakeBulk(s, kWrapRunChars, true);
    w.Lexer.TakeSpan(std::string_view(s.Line).substr(start));
    HoldLittle(s, w);
    if (!more) return;
  } while (kWrapRunChars.Has(s.Ch) && !EndOfInput(s));
}

// The text from the lookahead character on, read ahead as far as it is asked for: held up
// to the bound, and beyond it read again where the input allows.
class TextAhead {
 public:
  TextAhead(char first, TextFile& file, SecondReading& again)
      : first_(first), file_(file), again_(again), base_(file.Offset()) {}
  // The character `i` places on; Ctrl-Z after the text's end.
  char operator[](size_t i) {
    if (i == 0) return first_;
    if (i <= rest_.size()) return rest_[i - 1];
    // The input is asked for a second reading only past the bound: it may cost a thread.
    if (i > held_bound && again_.Usable()) return again_.At(base_ + i - 1);
    size_t wanted = std::max(i, 2 * rest_.size());
    rest_ = file_.Ahead(i <= held_bound ? std::min(wanted, held_bound) : wanted);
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
  SecondReading& again_;
  uint64_t base_;  // the input offset of the character after `first_`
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
    TextAhead text(s.Ch, *s.InputFile, w.Ahead);
    w.Literal = IndexFollowsLiteral(text) ? Binding::kIndexed : Binding::kFree;
  }
  return w.Literal == Binding::kIndexed;
}

// A run of non-break characters, then the run of break characters after it; repeated where
// a cut after it would split a token.
void TakePiece(FormatState& s, WrapState& w) {
  w.PieceStart = s.InputFile->Offset() - 1;
  for (;;) {
    if (!WrapBreakChars.Has(s.Ch) && !IsLineBreak(s.Ch) && !EndOfInput(s)) TakeRun(s, w);
    while (WrapBreakChars.Has(s.Ch))
      if (s.Ch == kBlank) {
        TakeBlanks(s, w);
      } else {
        Take(s, w);
        HoldLittle(s, w);
      }
    // Asked at every piece's end, so that each literal gets its own decision; a literal left
    // open ends at its line end, which no piece takes.
    bool whole = KeepsLiteralWhole(s, w) && !IsLineBreak(s.Ch);
    if (!(whole || w.Lexer.MustJoin(s.Ch)) || EndOfInput(s)) return;
  }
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

// Writes the blanks held as a count after the piece.
void EmitHeldBlanks(FormatState& s, WrapState& w) {
  if (w.Blanks == 0) return;
  s.OutputFile->WriteBlanks(w.Blanks);
  w.Blanks = 0;
  if (s.Disk->Pending()) CheckIo(s);
}

// Writes the piece, the blanks held as a count after it.
void EmitWrapPiece(FormatState& s, WrapState& w) {
  // At the end of the input Ch follows the blanks; the piece is complete, it gets no hole.
  if (EndOfInput(s)) {
    s.Line.append(std::string(w.Blanks, kBlank));
    w.Blanks = 0;
  }
  EmitPiece(s);
  EmitHeldBlanks(s, w);
}

// WrapPiece and EmitWrapPiece for a piece with a hole, deciding from what is known of the
// hole as they decide from the whole piece: its head, then the hole read again, then the
// rest. Returns whether the piece written has text.
bool WrapLongPiece(FormatState& s, WrapState& w) {
  std::string_view line = s.Line;
  std::string_view head = line.substr(0, kHeadKept);
  std::string tail(line.substr(kHeadKept));
  // What CarriedText would make of the whole piece: its head without the closing quote, or
  // "+'" in front.
  size_t skip = 0;
  std::string_view reopened;
  if (w.StartInString) {
    bool closing_quote =
        head.starts_with('\'') && !head.starts_with("''") && !(head[1] == '#' || head[1] == '^');
    if (closing_quote)
      skip = 1;
    else
      reopened = "+'";
  }
  bool has_text = HasText(head) || w.HoleHasText || HasText(tail);
  bool carried_text =
      !reopened.empty() || HasText(head.substr(skip)) || w.HoleHasText || HasText(tail);
  bool moves = s.Column > s.LineLength - 1 && w.LineHasText && carried_text;
  std::string front;
  if (moves) {
    front = w.StartInString ? "'\r\n" : "\r\n";
    front.append(s.Indent, kBlank);
    front.append(reopened);
    size_t columns =
        reopened.size() + ColumnsOf(s, head.substr(skip)) + w.HoleColumns + ColumnsOf(s, tail);
    s.Column = static_cast<uint8_t>(columns + w.Blanks + s.Indent);
  }
  front.append(head.substr(moves ? skip : 0));
  // At the end of the input Ch follows the blanks.
  if (EndOfInput(s)) {
    tail.append(w.Blanks, kBlank);
    w.Blanks = 0;
    tail.push_back(s.Ch);
  }
  s.Line.assign(front);
  if (s.NewLine) WriteLineStart(s);
  s.OutputFile->Write(front);
  w.Again.CopyTo(w.PieceStart + kHeadKept, w.HoleSize, *s.OutputFile);
  s.OutputFile->Write(tail);
  if (s.Disk->Pending()) CheckIo(s);
  EmitHeldBlanks(s, w);
  w.HoleSize = w.HoleColumns = 0;
  w.HoleHasText = false;
  return moves || has_text;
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

#ifdef KORVA_TEST_HOOKS
void SetHeldPieceBoundForTesting(size_t bytes) {
  held_bound = bytes == 0 ? kHeldPieceBound : bytes;
}
#endif

void WrapPass(FormatState& s) {
  s.Column = 0;
  s.Indent = 0;
  s.StackTop = 0;
  s.Overflow.clear();
  WrapState w(s);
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
    wrote_piece = true;
    if (w.HoleSize > 0) {
      bool has_text = WrapLongPiece(s, w);
      w.LineHasText = had_text || has_text;
      w.StartInString = w.Lexer.InString();
      continue;
    }
    WrapPiece(s, w);
    w.LineHasText = had_text || HasText(s.Line);
    w.StartInString = w.Lexer.InString();
    EmitWrapPiece(s, w);
  }
  if (!wrote_piece) EmitLoneCharacter(s);
}

}  // namespace korva
