// What the wrap pass knows of the text it cuts: string literals, the two kinds of comment
// and number literals, just enough never to cut where the cut would change the program.
#pragma once

#include <cstdint>

namespace korva {

class WrapLexer {
 public:
  // Follows one character taken into the output.
  void Take(char c);
  // Forgets the previous character at a line break (nothing joins across it).
  void LineBreak() {
    prev_ = 0;
    ident_ = false;
    number_ = Number::kNone;
  }

  // The text taken so far ends inside a string literal.
  bool InString() const { return state_ == State::kString; }
  // True when cutting before `next` would split a token: the "*" and ")" of a comment's
  // end, the ".)" that stands for "]", or a number literal after its "." or exponent sign.
  bool MustJoin(char next) const;

 private:
  enum class State : uint8_t { kCode, kString, kBrace, kParenStar };
  enum class Number : uint8_t { kNone, kInt, kDot, kFrac, kExponent, kSign, kHex };
  void TakeCode(char c);
  void TakeNumber(char c);

  State state_ = State::kCode;
  char prev_ = 0;
  bool ident_ = false;
  Number number_ = Number::kNone;
};

}  // namespace korva
