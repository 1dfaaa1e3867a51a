// What the wrap pass knows of the text it cuts: string literals, the two kinds of comment,
// number literals and ASM blocks, just enough never to cut where the cut would change the
// program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

class WrapLexer {
 public:
  // Follows one character taken into the output.
  void Take(char c);
  // Follows the characters of `text`, in order, as Take one at a time would.
  void TakeSpan(std::string_view text);
  // Forgets the previous character at a line break (nothing joins across it).
  void LineBreak() {
    EndWord();
    if (state_ == State::kLineComment) state_ = State::kCode;
    prev_ = 0;
    ident_ = false;
    number_ = Number::kNone;
  }

  // The text taken so far ends inside a string literal.
  bool InString() const { return state_ == State::kString; }
  // The text taken so far ends in program text, outside any literal or comment.
  bool InCode() const { return state_ == State::kCode; }
  // True when cutting before `next` would split a token: the "*" and ")" of a comment's
  // end, the ".)" that stands for "]", or a number literal after its "." or exponent sign;
  // and anywhere inside an ASM block but in a comment (its statements end at their line
  // end), inside a compiler directive ("{$...}", "(*$...*)") or a "//" comment.
  bool MustJoin(char next) const;

 private:
  // kParenOpen: right after "(*", where a "$" makes a directive; its star closes nothing.
  enum class State : uint8_t {
    kCode,
    kString,
    kBrace,
    kDirective,
    kParenOpen,
    kParenStar,
    kParenDirective,
    kLineComment,
  };
  enum class Number : uint8_t { kNone, kInt, kDot, kFrac, kExponent, kSign, kHex };
  void TakeCode(char c);
  void TakeNumber(char c);
  void TakeWordChar(char c);
  void MatchHint(std::string_view part);  // follows the letters of DEPRECATED
  void TakePlain();  // a code character that opens nothing and belongs to no word or number
  void EndWord();    // ASM opens an assembler block, END closes it
  // Inside a literal or comment only the closer counts: skips to it, returns where the
  // scan of `text` goes on (its size when the closer is not in it).
  size_t SkipQuoted(std::string_view text, size_t from);
  // Takes the identifier that begins at `from`, outside any number; returns where it ends.
  size_t TakeIdentifier(std::string_view text, size_t from);

  State state_ = State::kCode;
  char prev_ = 0;
  bool ident_ = false;
  Number number_ = Number::kNone;
  // The identifier being taken, in capitals: its first letters, one byte each, and how
  // many it has, counted up to one more than the longest word of interest.
  uint32_t word_ = 0;
  uint8_t word_size_ = 0;
  bool in_asm_ = false;
  // The last word was DEPRECATED, with nothing but blanks or its literal since; how many
  // letters of it the word being taken matches (0xFF: none).
  bool hint_literal_ = false;
  uint8_t hint_match_ = 0;
};

}  // namespace korva
