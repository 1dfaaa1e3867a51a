// What the wrap pass knows of the text it cuts: string literals, the two kinds of comment,
// number literals and ASM blocks, just enough never to cut where the cut would change the
// program.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

class WrapLexer {
 public:
  // Follows one character taken into the output.
  void Take(char c);
  // Forgets the previous character at a line break (nothing joins across it).
  void LineBreak() {
    EndWord();
    prev_ = 0;
    ident_ = false;
    number_ = Number::kNone;
  }

  // The text taken so far ends inside a string literal.
  bool InString() const { return state_ == State::kString; }
  // True when cutting before `next` would split a token: the "*" and ")" of a comment's
  // end, the ".)" that stands for "]", or a number literal after its "." or exponent sign;
  // and anywhere inside an ASM block, whose statements end at their line end, or inside a
  // compiler directive ("{$...}").
  bool MustJoin(char next) const;

 private:
  enum class State : uint8_t { kCode, kString, kBrace, kDirective, kParenStar };
  enum class Number : uint8_t { kNone, kInt, kDot, kFrac, kExponent, kSign, kHex };
  void TakeCode(char c);
  void TakeNumber(char c);
  void TakeWordChar(char c);
  void EndWord();  // ASM opens an assembler block, END closes it

  State state_ = State::kCode;
  char prev_ = 0;
  bool ident_ = false;
  Number number_ = Number::kNone;
  std::string word_;  // the identifier being taken, in capitals, cut after a few letters
  bool in_asm_ = false;
};

}  // namespace korva
