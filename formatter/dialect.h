// How Korva knows that a text is in a later dialect (Free Pascal's objfpc or delphi mode,
// Delphi), whose block forms (TRY, CLASS, visibility sections, INITIALIZATION, ...) the
// structure rules then lay out. A Turbo Pascal 6.0 text is never read so: there TRY or CLASS
// may be identifiers, and the marks below cannot stand outside a comment or a literal.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatter/format_options.h"
#include "formatter/pascal_lexer.h"

namespace korva {

// A text is in a later dialect when its first mark, read as the compiler reads it, is one of
//   - a {$MODE OBJFPC}, {$MODE DELPHI} or {$MODE DELPHIUNICODE} directive (a {$MODE TP} or
//     any other mode makes it a Turbo Pascal text),
//   - a "//" comment, one of the operators "+=", "-=", "*=", "/=", "**", "><", "<<", ">>",
//     a "%" (binary) or "&" (octal) number, or an identifier escaped by "&".
// A text with none of them is a Turbo Pascal text.
bool IsLaterDialect(std::string_view text);

// The first mark among the tokens of a text, followed as a lexer reads them: the scan that
// cuts a text at its closing END (text_tail.h) decides the dialect on the way, so the text is
// read once for both.
class DialectMarks {
 public:
  // One more token of the text, with the lexer that read it; after the first mark, none
  // changes the answer.
  void See(const RawToken& token, const PascalLexer& lexer) {
    if (!decided_ && MayMark(token)) Decide(token, lexer);
  }
  // Whether a mark has been seen, and whether the first is a later dialect's (none seen: a
  // Turbo Pascal text).
  bool decided() const { return decided_; }
  bool later() const { return later_; }

 private:
  // Whether `token` may be a mark: most tokens (words, ":=", ";") are none, seen at a glance.
  static bool MayMark(const RawToken& token) {
    switch (token.kind) {
      case TokenKind::kSymbol:
        return token.spelling.size() == 2 && token.spelling[0] != ':';
      case TokenKind::kIdentifier:
      case TokenKind::kNumber:
        return token.spelling[0] == '%' || token.spelling[0] == '&';
      case TokenKind::kComment:
      case TokenKind::kDirective:
        return true;
      default:
        return false;
    }
  }
  void Decide(const RawToken& token, const PascalLexer& lexer);

  bool decided_ = false;
  bool later_ = false;
};

// `options` with their mode decided: kAuto becomes kLater when `later`, else kTurboPascal;
// a mode the user gave stays.
FormatOptions WithDecidedMode(FormatOptions options, bool later);

// The same for `text`.
FormatOptions DecidedFor(std::string_view text, FormatOptions options);

}  // namespace korva
