#include "support/pascal_tokens.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace korva::test {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr size_t kContext = 3;       // tokens shown on each side of a difference
constexpr size_t kMaxSpelling = 40;  // characters of a token shown in a message
constexpr std::array<std::string_view, 7> kTwoCharSymbols{":=", "<=", ">=", "<>", "..", "(.", ".)"};

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}
// The characters that "^" turns into a control character: ^@ to ^_, and ^a to ^z.
bool IsControlLetter(char c) {
  return (c >= '@' && c <= '_') || (c >= 'a' && c <= 'z');
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

class Lexer {
 public:
  Lexer(std::string_view text, const TokenOptions& options)
      : text_(text.substr(0, text.find(kCtrlZ))), options_(options) {}

  // The next token; false at the end of the text.
  bool Next(Token& token) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    size_t start = pos_;
    token.line = line_;
    token.kind = Scan(token.text);
    token.spelling = std::string(text_.substr(start, pos_ - start));
    return true;
  }

 private:
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void Advance() {
    if (text_[pos_] == '\n' || (text_[pos_] == '\r' && At(pos_ + 1) != '\n')) ++line_;
    ++pos_;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) Advance();
  }

  TokenKind Scan(std::string& text) {
    char c = text_[pos_];
    if (c == '{' || (c == '(' && At(pos_ + 1) == '*')) return ScanComment(text);
    if (c == '\'' || (c == '#' && (IsDigit(At(pos_ + 1)) || At(pos_ + 1) == '$')))
      return ScanString(text);
    if (IsLetter(c)) return ScanIdentifier(text);
    if (IsDigit(c) || (c == '$' && IsHexDigit(At(pos_ + 1)))) return ScanNumber(text);
    return ScanSymbol(text);
  }

  TokenKind ScanIdentifier(std::string& text) {
    size_t start = pos_;
    while (IsLetter(At(pos_)) || IsDigit(At(pos_))) Advance();
    text = Upper(text_.substr(start, pos_ - start));
    return TokenKind::kIdentifier;
  }

  void SkipDigits() {
    while (IsDigit(At(pos_))) Advance();
  }

  TokenKind ScanNumber(std::string& text) {
    size_t start = pos_;
    if (At(pos_) == '$') {
      Advance();
      while (IsHexDigit(At(pos_))) Advance();
    } else {
      SkipDigits();
      if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
        Advance();
        SkipDigits();
      }
      ScanExponent();
    }
    text = Upper(text_.substr(start, pos_ - start));
    return TokenKind::kNumber;
  }

  // "E" belongs to the number only when digits follow it, after an optional sign.
  void ScanExponent() {
    if (At(pos_) != 'E' && At(pos_) != 'e') return;
    size_t digits = pos_ + 1;
    if (At(digits) == '+' || At(digits) == '-') ++digits;
    if (!IsDigit(At(digits))) return;
    while (pos_ < digits) Advance();
    SkipDigits();
  }

  TokenKind ScanString(std::string& text) {
    text.clear();
    bool first = true;
    while (ScanStringPart(text, first)) first = false;
    return TokenKind::kString;
  }

  // One quoted literal or control character of a string; false when none follows directly.
  bool ScanStringPart(std::string& text, bool first) {
    char c = At(pos_);
    if (c == '\'') return ScanQuoted(text);
    if (c == '#' && (IsDigit(At(pos_ + 1)) || At(pos_ + 1) == '$')) return ScanCharCode(text);
    if (c == '^' && !first && IsControlLetter(At(pos_ + 1))) {
      text.push_back(static_cast<char>(At(pos_ + 1) & 0x1f));
      Advance();
      Advance();
      return true;
    }
    return false;
  }

  // A doubled quote stands for one; a literal left open ends at its line end.
  bool ScanQuoted(std::string& text) {
    Advance();
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) {
      if (text_[pos_] == '\'') {
        Advance();
        if (At(pos_) != '\'') return true;
      }
      text.push_back(text_[pos_]);
      Advance();
    }
    return true;
  }

  bool ScanCharCode(std::string& text) {
    Advance();
    bool hex = At(pos_) == '$';
    if (hex) Advance();
    unsigned value = 0;
    while (hex ? IsHexDigit(At(pos_)) : IsDigit(At(pos_))) {
      char d = At(pos_);
      value = value * (hex ? 16 : 10) + (IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
      Advance();
    }
    text.push_back(static_cast<char>(value & 0xff));
    return true;
  }

  TokenKind ScanComment(std::string& text) {
    bool brace = text_[pos_] == '{';
    text = brace ? "{" : "(*";
    for (size_t i = 0; i < text.size(); ++i) Advance();
    std::string_view closer = brace ? "}" : "*)";
    while (pos_ < text_.size() && text_.substr(pos_, closer.size()) != closer) {
      if (IsBlank(text_[pos_])) {
        SkipBlanks();
        if (!options_.drop_comment_blanks) text.push_back(' ');
        continue;
      }
      text.push_back(text_[pos_]);
      Advance();
    }
    if (pos_ < text_.size()) {  // a comment left open runs to the end of the text
      for (size_t i = 0; i < closer.size(); ++i) Advance();
      text.append(closer);
    }
    return TokenKind::kComment;
  }

  TokenKind ScanSymbol(std::string& text) {
    std::string_view two = text_.substr(pos_, 2);
    size_t length =
        std::find(kTwoCharSymbols.begin(), kTwoCharSymbols.end(), two) != kTwoCharSymbols.end() ? 2
                                                                                                : 1;
    text = std::string(text_.substr(pos_, length));
    for (size_t i = 0; i < length; ++i) Advance();
    return TokenKind::kSymbol;
  }

  std::string_view text_;
  const TokenOptions& options_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

// Joins string + string into one string, as often as it follows.
void FoldConcatenation(std::vector<Token>& tokens) {
  std::vector<Token> out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool joins = !out.empty() && out.back().kind == TokenKind::kString &&
                 tokens[i].kind == TokenKind::kSymbol && tokens[i].text == "+" &&
                 i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kString;
    if (joins) {
      out.back().text += tokens[i + 1].text;
      out.back().spelling += " + " + tokens[i + 1].spelling;
      ++i;
    } else {
      out.push_back(tokens[i]);
    }
  }
  tokens = std::move(out);
}

std::string Show(const std::vector<Token>& tokens, size_t at) {
  std::ostringstream out;
  size_t from = at > kContext ? at - kContext : 0;
  size_t to = std::min(tokens.size(), at + kContext + 1);
  for (size_t i = from; i < to; ++i) {
    std::string spelling = tokens[i].spelling.substr(0, kMaxSpelling);
    out << (i == at ? " >>" : " ") << spelling << (i == at ? "<<" : "");
  }
  if (at >= tokens.size()) out << " >>end of text<<";
  return out.str();
}

}  // namespace

std::vector<Token> PascalTokens(std::string_view text, const TokenOptions& options) {
  std::vector<Token> tokens;
  Lexer lexer(text, options);
  for (Token token; lexer.Next(token);) tokens.push_back(token);
  if (options.fold_concatenation) FoldConcatenation(tokens);
  return tokens;
}

std::string FirstTokenDifference(std::string_view expected, std::string_view actual,
                                 const TokenOptions& options) {
  std::vector<Token> want = PascalTokens(expected, options);
  std::vector<Token> got = PascalTokens(actual, options);
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  if (i == want.size() && i == got.size()) return "";
  std::ostringstream msg;
  msg << "token " << i + 1;
  if (i < want.size()) msg << " (expected line " << want[i].line << ")";
  if (i < got.size()) msg << " (actual line " << got[i].line << ")";
  msg << "\n  expected:" << Show(want, i) << "\n  actual:  " << Show(got, i);
  return msg.str();
}

}  // namespace korva::test
