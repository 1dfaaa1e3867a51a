/*
 * Decides from the tokens of a text whether it counts as Turbo Pascal or as a later dialect. The
 * header's See drops tokens that cannot be marks and hands the others to Decide, which classes
 * them through MarkOf and, for directives, ModeMark. The first result other than kNone settles the
 * answer. Directives and comments are judged by the lexer's decoded text, so a token must be
 * passed on before the lexer reads the next one.
 */
#include "formatter/dialect.h"

#include <array>
#include <string>

namespace korva {

namespace {

enum class Mark : uint8_t { kNone, kTurboPascal, kLater };

constexpr std::array<std::string_view, 8> kLaterOperators{
    "+=", "-=", "*=", "/=", "**", "><", "<<", ">>"};
constexpr std::array<std::string_view, 3> kLaterModes{"OBJFPC", "DELPHI", "DELPHIUNICODE"};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The mark that a {$MODE name} directive sets; kNone for any other directive.
Mark ModeMark(std::string_view directive) {
  std::string text = Upper(directive);
  size_t at = text.find('$');
  if (at == std::string::npos || text.compare(at + 1, 4, "MODE") != 0) return Mark::kNone;
  at += 5;
  // A blank must follow the word: in "{$MODESWITCH X}" an "S" stands here, so that directive is no
  // mark.
  if (at >= text.size() || (text[at] != ' ' && text[at] != '\t')) return Mark::kNone;
  while (at < text.size() && text[at] == ' ') ++at;
  size_t end = at;
  while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
  std::string_view mode(text.data() + at, end - at);
  for (std::string_view later : kLaterModes)
    if (mode == later) return Mark::kLater;
  // Even an unlisted or empty name is a mark, and ends the search.
  return Mark::kTurboPascal;
}

Mark MarkOf(const RawToken& token, const PascalLexer& lexer) {
  std::string_view spelling = token.spelling;
  switch (token.kind) {
    case TokenKind::kDirective:
      return ModeMark(lexer.Decoded().kept());
    case TokenKind::kComment:
      // Its compared text begins with its opener (of a long one read from a file, the
      // spelling holds only its end).
      return lexer.Decoded().kept().starts_with("//") ? Mark::kLater : Mark::kNone;
    case TokenKind::kNumber:
    case TokenKind::kIdentifier:
      return spelling[0] == '%' || spelling[0] == '&' ? Mark::kLater : Mark::kNone;
    case TokenKind::kSymbol:
      for (std::string_view op : kLaterOperators)
        if (spelling == op) return Mark::kLater;
      return Mark::kNone;
    default:
      return Mark::kNone;
  }
}

constexpr TokenOptions kScanOptions{.keep_spelling = false, .skim_comments = true};

}  // namespace

void DialectMarks::Decide(const RawToken& token, const PascalLexer& lexer) {
  Mark mark = MarkOf(token, lexer);
  // A token such as "<=" passes MayMark but yields kNone, so the search goes on.
  decided_ = mark != Mark::kNone;
  later_ = mark == Mark::kLater;
}

bool IsLaterDialect(std::string_view text) {
  PascalLexer lexer(text, kScanOptions);
  DialectMarks marks;
  for (RawToken token; !marks.decided() && lexer.NextRaw(token);) marks.See(token, lexer);
  return marks.later();
}

FormatOptions WithDecidedMode(FormatOptions options, bool later) {
  if (options.Mode == Dialect::kAuto)
    options.Mode = later ? Dialect::kLater : Dialect::kTurboPascal;
  return options;
}

FormatOptions DecidedFor(std::string_view text, FormatOptions options) {
  // The text is scanned only under kAuto; for a given mode the false passed here is ignored.
  return WithDecidedMode(options, options.Mode == Dialect::kAuto && IsLaterDialect(text));
}

}  // namespace korva
