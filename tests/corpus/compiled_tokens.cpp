#include "corpus/compiled_tokens.h"

#include <algorithm>

namespace korva::test {

namespace {

constexpr size_t kMaxShown = 60;  // characters of a token shown in a message

bool IsSymbol(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kSymbol && t.text == text;
}

// The length of the tokens up to the "." of END "." at `i` (comments may stand between
// them), or 0 when none is there.
size_t AfterFinalEnd(const std::vector<Token>& tokens, size_t i) {
  if (tokens[i].kind != TokenKind::kIdentifier || tokens[i].text != "END") return 0;
  size_t dot = i + 1;
  while (dot < tokens.size() && tokens[dot].kind == TokenKind::kComment) ++dot;
  return dot < tokens.size() && IsSymbol(tokens[dot], ".") ? dot + 1 : 0;
}

// Cuts the tokens where the compiler stops reading.
void CutAtEnd(CompiledText& text) {
  std::vector<Token>& tokens = text.tokens;
  for (size_t i = 0; i < tokens.size(); ++i) {
    text.open_literal = IsOpenLiteral(tokens[i]);
    size_t after = text.open_literal ? i : AfterFinalEnd(tokens, i);
    if (text.open_literal || after > 0) {
      text.final_end = !text.open_literal;
      tokens.resize(after);
      return;
    }
  }
}

std::string Describe(const std::vector<Token>& tokens, size_t i, size_t from) {
  if (i >= tokens.size()) return "the end of the text";
  const Token& t = tokens[i];
  std::string shown = from < t.text.size() ? t.text.substr(from, kMaxShown) : "";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ') c = '~';
  return "line " + std::to_string(t.line) + ": \"" + shown + "\"";
}

// Where the compared texts of two tokens part, a little before it.
size_t PartingPoint(const std::string& a, const std::string& b) {
  size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  return at > kMaxShown / 2 ? at - kMaxShown / 2 : 0;
}

}  // namespace

bool IsOpenLiteral(const Token& token) {
  // Each closed quoted part, and each doubled quote in it, holds an even number of quotes.
  return token.kind == TokenKind::kString &&
         std::count(token.spelling.begin(), token.spelling.end(), '\'') % 2 != 0;
}

CompiledText ReadCompiled(std::string_view text, bool wrapped) {
  CompiledText compiled{PascalTokens(text, TokenOptions{.fold_concatenation = wrapped})};
  CutAtEnd(compiled);
  // A run drops the blanks that end a line, also those that end a "//" comment.
  for (Token& t : compiled.tokens)
    if (t.kind == TokenKind::kComment && t.text.starts_with("//"))
      while (t.text.ends_with(' ')) t.text.pop_back();
  if (wrapped) IgnoreCommentBlanks(compiled.tokens);
  return compiled;
}

void IgnoreCommentBlanks(std::vector<Token>& tokens) {
  for (Token& t : tokens)
    if (t.kind == TokenKind::kComment) std::erase(t.text, ' ');
}

std::string TokenDifference(const CompiledText& expected, const CompiledText& actual) {
  const std::vector<Token>& want = expected.tokens;
  const std::vector<Token>& got = actual.tokens;
  size_t i = std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin();
  if (i == want.size() && i == got.size()) return "";
  size_t from = i < want.size() && i < got.size() ? PartingPoint(want[i].text, got[i].text) : 0;
  return "tokens part at token " + std::to_string(i + 1) +
         "\n  before: " + Describe(want, i, from) + "\n  after:  " + Describe(got, i, from);
}

std::string SpellingDifference(const CompiledText& expected, const CompiledText& actual) {
  const std::vector<Token>& want = expected.tokens;
  const std::vector<Token>& got = actual.tokens;
  for (size_t i = 0; i < want.size() && i < got.size() && want[i] == got[i]; ++i) {
    if (want[i].kind == TokenKind::kIdentifier && want[i].spelling != got[i].spelling)
      return "line " + std::to_string(got[i].line) + ": " + want[i].spelling + " is spelled " +
             got[i].spelling;
  }
  return "";
}

}  // namespace korva::test
