// The tokens of a text that the compiler reads: a program or unit ends at its final "end.",
// and whatever follows it is never read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/pascal_tokens.h"

namespace korva::test {

// What the compiler reads of a text.
struct CompiledText {
  // The tokens up to and including the first END "." (comments may stand between them; all
  // tokens when there is none, as in an include file), and before the first open literal.
  std::vector<Token> tokens;
  bool final_end = false;     // the tokens end with END "."
  bool open_literal = false;  // they stop before an open literal
};

// True for a literal that its line ends before its closing quote. The compiler refuses the
// text there ("String exceeds line"); the formatter lets such a literal go on over the
// following lines, so from there on the two read different programs.
bool IsOpenLiteral(const Token& token);

// Reads `text`. A `wrapped` text may have had its lines cut: a literal + literal reads as one
// literal, and a comment is read without its white space (a cut may fall after any break
// character, also in a comment). The blanks that end a "//" comment are not read: a run
// drops them with every line end's blanks.
CompiledText ReadCompiled(std::string_view text, bool wrapped);

// Drops the white space of comments, where a line wrap may have cut them.
void IgnoreCommentBlanks(std::vector<Token>& tokens);

// "" when both have the same tokens; otherwise where they part.
std::string TokenDifference(const CompiledText& expected, const CompiledText& actual);

// "" when every identifier of `actual` is spelled exactly as in `expected`; otherwise the
// first that is not. Looks only as far as the tokens agree.
std::string SpellingDifference(const CompiledText& expected, const CompiledText& actual);

}  // namespace korva::test
