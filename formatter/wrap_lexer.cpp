#include "formatter/wrap_lexer.h"

#include <algorithm>

#include "common/case_routines.h"
#include "common/char_sets.h"

namespace korva {

namespace {

// Code characters that open nothing and are part of no word or number: each one ends the
// word and the number before it, and that is all.
constexpr CharSet kPlainCodeChars = [] {
  CharSet special = IdentChars;
  special.AddRange('0', '9');
  special.Add("'{*$.+-/@&");
  return special.Complement();
}();

constexpr CharSet kStringClosers{"'"};
constexpr CharSet kParenStarClosers{")"};
constexpr CharSet kNoClosers{};
constexpr CharSet kBraceClosers{"{}"};
constexpr CharSet kDirectiveClosers{"}"};

}  // namespace

void WrapLexer::Take(char c) {
  switch (state_) {
    case State::kCode:
      TakeCode(c);
      break;
    case State::kString:
      if (c == '\'') state_ = State::kCode;
      break;
    case State::kBrace:
      if (c == '$' && prev_ == '{') state_ = State::kDirective;
      [[fallthrough]];
    case State::kDirective:
      if (c == '}') state_ = State::kCode;
      break;
    case State::kParenOpen:
      // As the compiler reads it, "(*)" opens a comment: the star of "(*" closes nothing.
      state_ = c == '$' ? State::kParenDirective : State::kParenStar;
      break;
    case State::kParenStar:
    case State::kParenDirective:
      if (c == ')' && prev_ == '*') state_ = State::kCode;
      break;
    case State::kLineComment:
      break;
  }
  prev_ = c;
}

void WrapLexer::TakeCode(char c) {
  if (c != ' ' && c != '\'') hint_literal_ = false;
  if (kPlainCodeChars.Has(c)) {
    TakePlain();
    return;
  }
  if (IdentChars.Has(c) || (IsDigit(c) && ident_)) {
    MatchHint(std::string_view(&c, 1));
    TakeWordChar(c);
  } else
    EndWord();
  if (c == '\'') {
    state_ = State::kString;
  } else if (c == '{') {
    state_ = State::kBrace;
  } else if (c == '*' && prev_ == '(') {
    state_ = State::kParenOpen;
  } else if (c == '/' && prev_ == '/') {
    state_ = State::kLineComment;
  }
  TakeNumber(c);
}

void WrapLexer::TakeNumber(char c) {
  bool letter = IdentChars.Has(c);
  if (IsDigit(c) && !ident_) {
    if (number_ == Number::kDot || number_ == Number::kFrac)
      number_ = Number::kFrac;
    else if (number_ != Number::kHex && number_ != Number::kSign)
      number_ = Number::kInt;
  } else if (c == '$') {
    number_ = Number::kHex;
  } else if (c == '.' && number_ == Number::kInt) {
    number_ = Number::kDot;
  } else if ((c == 'E' || c == 'e') && (number_ == Number::kInt || number_ == Number::kFrac)) {
    number_ = Number::kExponent;
    return;  // the exponent letter is not an identifier
  } else if ((c == '+' || c == '-') && number_ == Number::kExponent) {
    number_ = Number::kSign;
  } else if (!(number_ == Number::kHex && (letter || IsDigit(c)))) {
    number_ = Number::kNone;
  }
  ident_ = letter || (ident_ && IsDigit(c));
}

namespace {

constexpr size_t kLongestKeyword = 3;

constexpr uint32_t Packed(std::string_view word) {
  uint32_t bits = 0;
  for (char c : word) bits = bits << 8 | static_cast<uint8_t>(c);
  return bits;
}

// The hint directive whose message must be a single literal ("deprecated 'use X'").
constexpr std::string_view kDeprecated = "DEPRECATED";
constexpr uint8_t kNoMatch = 0xFF;

}  // namespace

void WrapLexer::TakePlain() {
  EndWord();
  number_ = Number::kNone;
  ident_ = false;
}

void WrapLexer::MatchHint(std::string_view part) {
  for (char c : part) {
    if (hint_match_ >= kDeprecated.size() || UpCaseChar(c) != kDeprecated[hint_match_]) {
      hint_match_ = kNoMatch;
      return;
    }
    ++hint_match_;
  }
}

void WrapLexer::TakeWordChar(char c) {
  if (word_size_ > kLongestKeyword) return;
  // A label ("@end2") or an escaped identifier ("&end") is never ASM or END.
  if (word_size_ == 0 && (prev_ == '@' || prev_ == '&')) {
    word_size_ = kLongestKeyword + 1;
    return;
  }
  word_ = word_ << 8 | static_cast<uint8_t>(UpCaseChar(c));
  ++word_size_;
}

void WrapLexer::EndWord() {
  // Only the end of a word decides: a run of other characters leaves the hint as it is.
  if (hint_match_ != 0) {
    hint_literal_ = hint_match_ == kDeprecated.size();
    hint_match_ = 0;
  }
  if (word_size_ == kLongestKeyword) {
    if (word_ == Packed("ASM")) in_asm_ = true;
    if (word_ == Packed("END")) in_asm_ = false;
  }
  word_ = 0;
  word_size_ = 0;
}

void WrapLexer::TakeSpan(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (state_ == State::kCode && kPlainCodeChars.Has(text[i])) {
      // After the first, further plain characters change nothing but the previous one.
      TakePlain();
      size_t start = i;
      do ++i;
      while (i < text.size() && kPlainCodeChars.Has(text[i]));
      prev_ = text[i - 1];
      if (text.substr(start, i - start).find_first_not_of(' ') != std::string_view::npos)
        hint_literal_ = false;
      continue;
    }
    if (state_ == State::kCode && number_ == Number::kNone && IdentChars.Has(text[i])) {
      i = TakeIdentifier(text, i);
      continue;
    }
    if (state_ == State::kCode && IsDigit(text[i]) && !ident_) {
      // The digits after the first change nothing more.
      Take(text[i++]);
      while (i < text.size() && IsDigit(text[i])) prev_ = text[i++];
      continue;
    }
    if (state_ == State::kCode || state_ == State::kParenOpen ||
        (state_ == State::kBrace && prev_ == '{')) {
      Take(text[i++]);
      continue;
    }
    i = SkipQuoted(text, i);
  }
}

size_t WrapLexer::TakeIdentifier(std::string_view text, size_t from) {
  // Outside a number, letters and the digits after them change nothing but the word.
  static constexpr CharSet kIdentifierChars = [] {
    CharSet chars = IdentChars;
    chars.AddRange('0', '9');
    return chars;
  }();
  size_t at = from + 1;
  while (at < text.size() && kIdentifierChars.Has(text[at])) ++at;
  size_t length = at - from;
  MatchHint(text.substr(from, length));
  if (word_size_ == 0 && (prev_ == '@' || prev_ == '&')) length = kLongestKeyword + 1;
  // Only a word of exactly three letters is ever compared: of any other, its size is all
  // that counts (capped as TakeWordChar caps it), unless a short one may go on in the next
  // span.
  bool size_settles = length > kLongestKeyword || (length < kLongestKeyword && at < text.size());
  if (word_size_ == 0 && size_settles) {
    word_size_ = static_cast<uint8_t>(std::min(length, kLongestKeyword + 1));
  } else {
    for (size_t i = from; i < at && word_size_ <= kLongestKeyword; ++i) TakeWordChar(text[i]);
  }
  ident_ = true;
  prev_ = text[at - 1];
  return at;
}

size_t WrapLexer::SkipQuoted(std::string_view text, size_t from) {
  // A brace comment also stops at "{", which may begin "{$" and turn it into a directive.
  // Spans are a line at most, so one pass over the closer set beats a search per closer.
  const CharSet& closers = state_ == State::kString        ? kStringClosers
                           : state_ == State::kLineComment ? kNoClosers
                           : state_ == State::kBrace       ? kBraceClosers
                           : state_ == State::kDirective   ? kDirectiveClosers
                                                           : kParenStarClosers;
  for (size_t at = from; at < text.size(); ++at) {
    if (!closers.Has(text[at])) continue;
    char before = at > from ? text[at - 1] : prev_;
    if (closers.Has(')') && before != '*') continue;
    prev_ = before;
    Take(text[at]);
    return at + 1;
  }
  prev_ = text.back();
  return text.size();
}

bool WrapLexer::MustJoin(char next) const {
  switch (state_) {
    case State::kParenOpen:
      return next == '$' || next == ')';
    case State::kParenStar:
      return prev_ == '*' && next == ')';
    case State::kDirective:
    case State::kParenDirective:
    case State::kLineComment:
      return !IsLineBreak(next);
    case State::kString:
      // A literal in an ASM block is a part of its statement; the one of a DEPRECATED hint
      // must stay one literal.
      return (in_asm_ || hint_literal_) && !IsLineBreak(next);
    case State::kBrace:
      return false;
    case State::kCode:
      break;
  }
  if (in_asm_) return !IsLineBreak(next);
  // ".)" is the other spelling of "]".
  if (prev_ == '.' && next == ')') return true;
  return IsDigit(next) && (number_ == Number::kDot || number_ == Number::kSign);
}

}  // namespace korva
