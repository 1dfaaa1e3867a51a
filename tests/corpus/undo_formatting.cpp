#include "corpus/undo_formatting.h"

#include <vector>

#include "corpus/compiled_tokens.h"

namespace korva::test {

namespace {

struct Placed {
  Token token;
  size_t offset = 0;  // where its spelling begins in the text
};

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The tokens with their places: between tokens the lexer skips only blanks and line breaks.
// The line break an ASM block reads as a token marks the break before the next token and
// takes no characters of its own.
std::vector<Placed> PlacedTokens(std::string_view text) {
  std::vector<Placed> placed;
  size_t pos = 0;
  for (Token& token : PascalTokens(text)) {
    if (token.kind == TokenKind::kLineBreak) {
      placed.push_back({std::move(token), pos});
      continue;
    }
    while (IsBlankChar(text[pos])) ++pos;
    placed.push_back({std::move(token), pos});
    pos += placed.back().token.spelling.size();
    if (placed.back().token.kind == TokenKind::kComment) std::erase(placed.back().token.text, ' ');
  }
  return placed;
}

bool IsString(const std::vector<Placed>& tokens, size_t i) {
  return i < tokens.size() && tokens[i].token.kind == TokenKind::kString;
}

bool IsPlus(const std::vector<Placed>& tokens, size_t i) {
  return i < tokens.size() && tokens[i].token.kind == TokenKind::kSymbol &&
         tokens[i].token.text == "+";
}

// "[", "(." or a member's "." at `i`, comments before it passed over.
bool IndexFollows(const std::vector<Placed>& tokens, size_t i) {
  while (i < tokens.size() && tokens[i].token.kind == TokenKind::kComment) ++i;
  if (i == tokens.size() || tokens[i].token.kind != TokenKind::kSymbol) return false;
  const std::string& symbol = tokens[i].token.text;
  return symbol == "[" || symbol == "(." || symbol == ".";
}

// Extends the literal at `j` by "+ literal" while that stays a prefix of `want`; returns the
// index after the last piece taken, or 0 when the pieces do not make up `want`. Each joint
// taken is recorded by the index of the literal before it.
size_t TakePieces(const std::vector<Placed>& f, size_t j, const std::string& want,
                  std::vector<size_t>& joints) {
  std::string have = f[j].token.text;
  if (!want.starts_with(have)) return 0;
  size_t first = j;
  while (have.size() < want.size() && IsPlus(f, j + 1) && IsString(f, j + 2) &&
         want.compare(have.size(), f[j + 2].token.text.size(), f[j + 2].token.text) == 0) {
    joints.push_back(j);
    have += f[j + 2].token.text;
    j += 2;
  }
  // An index or a member after the last piece applies to that piece alone: no cut to undo.
  if (j != first && IndexFollows(f, j + 1)) return 0;
  return have == want ? j + 1 : 0;
}

// Joins the literal `left` with `right`: the text between them goes, and so do the closing
// and the opening quote when both are there ('ab' + 'cd' gives 'abcd', 'ab' + #13 'ab'#13).
std::string Joined(std::string_view text, const std::vector<Placed>& f,
                   const std::vector<size_t>& joints) {
  std::string out;
  size_t copied = 0;
  for (size_t j : joints) {
    size_t end = f[j].offset + f[j].token.spelling.size();
    size_t next = f[j + 2].offset;
    bool quotes = text[end - 1] == '\'' && text[next] == '\'';
    out.append(text.substr(copied, end - (quotes ? 1 : 0) - copied));
    copied = next + (quotes ? 1 : 0);
  }
  out.append(text.substr(copied));
  return out;
}

// The tokens the compiler reads, comments without their white space.
std::vector<Token> ReadTokens(std::string_view text) {
  std::vector<Token> tokens = ReadCompiled(text, false).tokens;
  IgnoreCommentBlanks(tokens);
  return tokens;
}

}  // namespace

std::optional<std::string> JoinCutLiterals(std::string_view original, std::string_view formatted) {
  std::vector<Token> o = ReadTokens(original);
  std::vector<Placed> f = PlacedTokens(formatted);
  std::vector<size_t> joints;
  size_t j = 0;
  for (size_t i = 0; i < o.size(); ++i, ++j) {
    if (j < f.size() && o[i] == f[j].token) continue;
    if (o[i].kind != TokenKind::kString || !IsString(f, j)) return std::nullopt;
    size_t after = TakePieces(f, j, o[i].text, joints);
    if (after == 0) return std::nullopt;
    j = after - 1;
  }
  return Joined(formatted, f, joints);
}

std::optional<std::string> RestoreSpelling(std::string_view original, std::string_view formatted) {
  std::vector<Token> o = ReadTokens(original);
  std::vector<Placed> f = PlacedTokens(formatted);
  if (f.size() < o.size()) return std::nullopt;
  std::string out(formatted);
  for (size_t i = 0; i < o.size(); ++i) {
    if (!(o[i] == f[i].token)) return std::nullopt;
    // Same letters in another case: the spelling has the same length.
    if (o[i].kind == TokenKind::kIdentifier)
      out.replace(f[i].offset, o[i].spelling.size(), o[i].spelling);
  }
  return out;
}

}  // namespace korva::test
