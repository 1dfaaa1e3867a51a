/*
 * Wraps the engine for callers who hold a style. Format completes the options and leaves the work
 * to FormatWith; FormatSource runs Format and turns its verdict into either a text or a message
 * with a code. WithUnixLineEnds is independent of both and works on the bytes alone.
 */
#include "formatter/format_source.h"

#include "common/char_sets.h"
#include "common/error_codes.h"
#include "formatter/engine.h"
#include "formatter/text_tail.h"
#include "words/dictionary.h"

namespace korva {

Outcome Format(const Style& style, std::string_view text, LineEndForm form) {
  FormatOptions options = style.format;
  // Set on the local copy, so the shared style stays untouched; a style without words still passes
  // on a non-null pointer.
  options.Words = style.words ? style.words.get() : &NoWords();
  return FormatWith(options, text, form);
}

FormatOutcome FormatSource(const Style& style, std::string_view text, LineEndForm form) {
  Outcome outcome = Format(style, text, form);
  switch (outcome.verdict) {
    case Verdict::kSame:
      // The outcome carries no text for this verdict, so the input is copied.
      return FormatOutcome{true, std::string(text), {}, 0, 0};
    case Verdict::kFormatted:
      return FormatOutcome{true, std::move(outcome.text), {}, 0, 0};
    case Verdict::kUnsettled:
      return FormatOutcome{false, {}, std::string(kTextUnsettledMessage), 0, kTextUnsettled};
    case Verdict::kNoProgram:
      return FormatOutcome{false, {}, std::string(kNotProgramTextMessage), 0, kNotProgramText};
    case Verdict::kRefused:
      return FormatOutcome{
          false, {}, TokensChangedMessage(outcome.open_literal_line), outcome.line, kTokensChanged};
    case Verdict::kFailed:
      break;
  }
  return FormatOutcome{false, {}, std::string(kNotEnoughMemoryMessage), 0, outcome.code};
}

// A tail after the program text stays as it is, behind the Ctrl-Z that hides it.
std::string WithUnixLineEnds(std::string_view text) {
  TextParts parts = SplitAtTail(text);
  std::string_view program = parts.program;
  std::string out;
  out.reserve(text.size());
  // Only a CR directly before an LF goes: "a\rb\r\n" becomes "a\rb\n".
  for (size_t i = 0; i < program.size(); ++i)
    if (program[i] != '\r' || i + 1 >= program.size() || program[i + 1] != '\n') out += program[i];
  while (!out.empty() && out.back() == kEndOfFile) out.pop_back();
  return WithTail(std::move(out), parts.tail);
}

}  // namespace korva
