/*
 * Lexes both texts, walks the token lists in step to the first unequal pair and shows that place
 * on both sides. Which differences count depends on the options given to PascalTokens and on the
 * equality of Token.
 */
#include "support/pascal_tokens.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace korva::test {

namespace {

constexpr size_t kContext = 3;       // tokens shown on each side of a difference
constexpr size_t kMaxSpelling = 40;  // characters of a token shown in a message

std::string Show(const std::vector<Token>& tokens, size_t at) {
  std::ostringstream out;
  size_t from = at > kContext ? at - kContext : 0;
  // For at = 5 in a long list, tokens 2 to 8 are shown, with 5 marked.
  size_t to = std::min(tokens.size(), at + kContext + 1);
  for (size_t i = from; i < to; ++i) {
    std::string spelling = tokens[i].spelling.substr(0, kMaxSpelling);
    out << (i == at ? " >>" : " ") << spelling << (i == at ? "<<" : "");
  }
  // One list may be a prefix of the other; its end is then what differs.
  if (at >= tokens.size()) out << " >>end of text<<";
  return out.str();
}

}  // namespace

std::string FirstTokenDifference(std::string_view expected, std::string_view actual,
                                 const TokenOptions& options) {
  std::vector<Token> want = PascalTokens(expected, options);
  std::vector<Token> got = PascalTokens(actual, options);
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  if (i == want.size() && i == got.size()) return "";
  std::ostringstream msg;
  msg << "token " << i + 1;
  // A side that has run out has no token and so no line.
  if (i < want.size()) msg << " (expected line " << want[i].line << ")";
  if (i < got.size()) msg << " (actual line " << got[i].line << ")";
  msg << "\n  expected:" << Show(want, i) << "\n  actual:  " << Show(got, i);
  return msg.str();
}

}  // namespace korva::test
