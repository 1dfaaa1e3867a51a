#include "formatter/symbol_spacing.h"

#include "common/char_sets.h"
#include "formatter/char_io.h"
#include "formatter/conditionals.h"
#include "formatter/structure_stack.h"

namespace korva {

namespace {

constexpr CharSet kOperators{"+-*/=<>"};
// Characters before an operator that keep it unspaced (parts of ":=", "<=", "<>", ...).
constexpr CharSet kOperatorJoinBefore{" :<=>"};
constexpr CharSet kOperatorJoinAfter{"\n\r <=>"};
constexpr CharSet kAfterCloseParen{"\n\r ,.:;^"};
constexpr CharSet kAfterCloseBracket{"\n\r ,.;^"};
constexpr CharSet kLineEndOrBlank{"\n\r "};
constexpr CharSet kAssignOperators{"+-*/"};

// The character of Line before the one just appended, or 0 when there is none.
char Before(const FormatState& s) {
  return s.Line.size() >= 2 ? s.Line[s.Line.size() - 2] : 0;
}

void BlankBefore(FormatState& s) {
  s.Line.insert(s.Line.size() - 1, kBlank);
  ++s.Column;
}

void BlankAfter(FormatState& s) {
  s.Line.push_back(kBlank);
  ++s.Column;
}

// The rules that need more than a test or two stay out of line, so that the dispatch in
// ApplySymbolRule keeps no registers of its own and the light rules cost no saving of them.

// "(", "[": a blank before, unless the piece begins with it or a blank precedes it.
[[gnu::noinline]] void SpaceOpening(FormatState& s) {
  char before = Before(s);
  if (!s.KeepCompact && before != 0 && before != kBlank) BlankBefore(s);
}

void SpaceAfterUnless(FormatState& s, const CharSet& unless) {
  if (!s.KeepCompact && !unless.Has(s.Ch)) BlankAfter(s);
}

// The later compilers' operators "+=", "-=", "*=", "/=" and "**" stay whole ("><", "<<" and
// ">>" already do); none of them can stand in a Turbo Pascal text outside a literal or comment.
bool JoinsBefore(char c, char before) {
  return kOperatorJoinBefore.Has(before) || (c == '=' && kAssignOperators.Has(before)) ||
         (c == '*' && before == '*');
}

[[gnu::noinline]] void SpaceOperator(FormatState& s, char c, bool exponent_sign) {
  if (s.KeepCompact || exponent_sign) return;
  char before = Before(s);
  if (before != 0 && !JoinsBefore(c, before)) BlankBefore(s);
  if (!kOperatorJoinAfter.Has(s.Ch) && !(c == '*' && s.Ch == '*')) BlankAfter(s);
}

// "//" opens a comment to the line end, copied untouched; a lone "/" is an operator.
[[gnu::noinline]] void HandleSlash(FormatState& s, bool exponent_sign) {
  if (s.Ch == '/')
    s.QuoteState = kLineComment;
  else
    SpaceOperator(s, '/', exponent_sign);
}

[[gnu::noinline]] void SpaceDot(FormatState& s) {
  char before = Before(s);
  if (!s.KeepCompact && (IdentChars.Has(before) || before == '^') && IdentChars.Has(s.Ch))
    BlankAfter(s);
}

// How far a case label looks ahead for the end of its line; a longer line counts as going on.
constexpr size_t kLabelLookahead = 512;

// Whether nothing but blanks and comments stand from Ch to the line end (or the text's
// end): then the label ends its line, whatever comment stands after it; the last comment
// may go on over the next lines.
bool OnlyCommentsToLineEnd(FormatState& s) {
  if (IsLineBreak(s.Ch) || EndOfInput(s)) return true;
  if (s.Ch != '{' && s.Ch != '(' && s.Ch != '/' && s.Ch != kTab) return false;
  std::string_view rest = s.InputFile->Ahead(kLabelLookahead);
  auto at = [&](size_t i) { return i == 0 ? s.Ch : i <= rest.size() ? rest[i - 1] : kEndOfFile; };
  for (size_t i = 0;;) {
    char c = at(i);
    if (IsLineBreak(c) || c == kEndOfFile) return i <= rest.size() || rest.size() < kLabelLookahead;
    if (c == '/' && at(i + 1) == '/') return true;
    if (c == kBlank || c == kTab) {
      ++i;
      continue;
    }
    // A comment: "}" closes one after "{", "*)" one after "(*" (whose star closes nothing).
    bool brace = c == '{';
    if (!brace && !(c == '(' && at(i + 1) == '*')) return false;
    for (i += brace ? 1 : 2; brace ? at(i) != '}' : !(at(i) == '*' && at(i + 1) == ')'); ++i)
      if (IsLineBreak(at(i)) || at(i) == kEndOfFile) return true;
    i += brace ? 1 : 2;
  }
}

// The label of a CASE branch opens an entry that the branch's ";" removes.
// A label that ends its line, or is followed by comments alone, sends its statement one step
// deeper than the label itself. Inside a TRY a colon belongs to an exception handler
// (ON E: Exception DO).
void PushCaseLabel(FormatState& s) {
  if (s.StackTop > 0 && s.Overflow.empty() && s.Top().kind == EntryKind::kTry) return;
  StackEntry entry;
  entry.closer = Closer::kCaseLabel;
  entry.indent = s.KeepCompact ? s.Indent : s.Column;
  if (!s.KeepCompact && OnlyCommentsToLineEnd(s)) {
    entry.indent = static_cast<uint8_t>(s.Indent + s.IndentStep);
    entry.body_at_indent = true;
  }
  PushEntry(s, entry);
}

[[gnu::noinline]] void HandleColon(FormatState& s) {
  bool assignment = false;
  if (!s.KeepCompact) {
    char before = Before(s);
    if (s.Ch == '=' && before != 0 && before != kBlank) {
      // "x:=" becomes "x :=": the colon's place turns into a blank.
      s.Line.back() = kBlank;
      s.Line.append(":=");
      ++s.Column;
      NextChar(s);
      if (s.Ch != kBlank) BlankAfter(s);
      assignment = true;
    } else if (IdentChars.Has(s.Ch) || IsDigit(s.Ch)) {
      BlankAfter(s);
    }
    while (s.Ch == kBlank) {
      s.Line.push_back(s.Ch);
      NextChar(s);
    }
  }
  // A label in an ASM block is no case label.
  if (s.CaseLevel != 0 && !assignment && !IsDigit(s.Ch) && s.Ch != '=' && !s.InAsm)
    PushCaseLabel(s);
}

}  // namespace

void NoteWordAfterNumber(FormatState& s) {
  std::string_view word = s.Line;
  bool exponent = (word == "E" || word == "e") &&
                  (s.Number == NumberState::kIntDigits || s.Number == NumberState::kFracDigits);
  bool hex = s.Number == NumberState::kHex &&
             word.find_first_not_of("0123456789ABCDEFabcdef") == word.npos;
  s.Number = exponent ? NumberState::kExponent : hex ? NumberState::kHex : NumberState::kNone;
  s.IdentRun = true;
}

void ApplySymbolRule(FormatState& s, char c, bool exponent_sign) {
  switch (c) {
    case '\'':
      s.QuoteState = kStringLiteral;
      break;
    case '{':
      s.QuoteState = kBraceComment;
      if (s.Ch == '$') NoteDirective(s, s.InputFile->Ahead(kDirectiveLookahead));
      break;
    case '(':
      SpaceOpening(s);
      if (s.Ch == '*') {
        s.QuoteState = kParenStarComment;
        s.OpeningStar = true;
        if (std::string_view ahead = s.InputFile->Ahead(kDirectiveLookahead + 1);
            ahead.starts_with('$'))
          NoteDirective(s, ahead.substr(1));
      } else
        ++s.ParenDepth;
      break;
    case ')':
      // The ")" of "*)" ends a comment, not a parenthesis. A stray ")" closes nothing: the
      // count would wrap to 255 and keep sections shut for the rest of the pass.
      if (Before(s) != '*' && s.ParenDepth > 0) --s.ParenDepth;
      SpaceAfterUnless(s, kAfterCloseParen);
      break;
    case '[':
      // A bracket holds no section either: the CONST of a property's index (Values [const
      // Name: string]) is a parameter.
      SpaceOpening(s);
      ++s.ParenDepth;
      break;
    case ']':
      if (s.ParenDepth > 0) --s.ParenDepth;
      SpaceAfterUnless(s, kAfterCloseBracket);
      break;
    case '.':
      SpaceDot(s);
      break;
    case ';':
      PopTransient(s);
      SpaceAfterUnless(s, kLineEndOrBlank);
      break;
    case ',':
      SpaceAfterUnless(s, kLineEndOrBlank);
      break;
    case ':':
      HandleColon(s);
      break;
    case '/':
      HandleSlash(s, exponent_sign);
      break;
    case '&':
      if (IdentChars.Has(s.Ch)) s.NextWord = WordMark::kEscaped;
      break;
    case '@':
      if (IdentChars.Has(s.Ch)) s.NextWord = WordMark::kLabel;
      break;
    default:
      if (kOperators.Has(c)) SpaceOperator(s, c, exponent_sign);
      break;
  }
}

}  // namespace korva
