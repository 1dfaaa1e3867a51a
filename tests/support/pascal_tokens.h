// The tokens of a Turbo Pascal text, as the compiler sees them: comparing the tokens of a
// text before and after formatting shows that formatting did not change the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

enum class TokenKind { kIdentifier, kNumber, kString, kComment, kSymbol };

struct Token {
  TokenKind kind = TokenKind::kSymbol;
  // The compared form: identifiers and numbers in capitals; a string as the characters it
  // stands for; a comment with each run of white space folded to one blank.
  std::string text;
  std::string spelling;  // the token as written, for messages
  size_t line = 1;       // the line where it begins, counted from 1

  bool operator==(const Token& other) const { return kind == other.kind && text == other.text; }
};

struct TokenOptions {
  // 'ab' + 'cd' reads as the one string 'abcd', as line wrapping cuts a long literal.
  bool fold_concatenation = false;
  // Comments compare without any white space, as line wrapping may cut a comment at any
  // break character ("{a,b}" and "{a,\r\n  b}" are then equal).
  bool drop_comment_blanks = false;
};

// Splits `text` into tokens up to its first Ctrl-Z. A literal ends at its closing quote or at
// the end of its line; a run of literals and control characters ('a'#13'b', #13#10, 'a'^M)
// is one string; "(*" ends only at a later "*)", so "(*)" opens a comment.
std::vector<Token> PascalTokens(std::string_view text, const TokenOptions& options = {});

// "" when both texts have the same tokens; otherwise the first token where they differ, with
// its line and the tokens around it on both sides.
std::string FirstTokenDifference(std::string_view expected, std::string_view actual,
                                 const TokenOptions& options = {});

}  // namespace korva::test
