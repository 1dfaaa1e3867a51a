#include "formatter/wrap_lexer.h"

#include "common/case_routines.h"
#include "common/char_sets.h"

namespace korva {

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
    case State::kParenStar:
      // "(*)" is whole: the star of its opening also serves its end.
      if (c == ')' && prev_ == '*') state_ = State::kCode;
      break;
  }
  prev_ = c;
}

void WrapLexer::TakeCode(char c) {
  if (IdentChars.Has(c) || (IsDigit(c) && ident_))
    TakeWordChar(c);
  else
    EndWord();
  if (c == '\'') {
    state_ = State::kString;
  } else if (c == '{') {
    state_ = State::kBrace;
  } else if (c == '*' && prev_ == '(') {
    state_ = State::kParenStar;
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

void WrapLexer::TakeWordChar(char c) {
  constexpr size_t kLongestKeyword = 3;
  if (word_.size() <= kLongestKeyword) word_.push_back(UpCaseChar(c));
}

void WrapLexer::EndWord() {
  if (word_.empty()) return;
  if (word_ == "ASM") in_asm_ = true;
  if (word_ == "END") in_asm_ = false;
  word_.clear();
}

bool WrapLexer::MustJoin(char next) const {
  if (state_ == State::kParenStar) return prev_ == '*' && next == ')';
  if (state_ == State::kDirective) return !IsLineBreak(next);
  if (state_ != State::kCode) return false;
  if (in_asm_) return !IsLineBreak(next);
  // ".)" is the other spelling of "]".
  if (prev_ == '.' && next == ')') return true;
  return IsDigit(next) && (number_ == Number::kDot || number_ == Number::kSign);
}

}  // namespace korva
