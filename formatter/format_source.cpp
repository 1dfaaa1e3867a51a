#include "formatter/format_source.h"

#include <new>

#include "common/error_codes.h"
#include "formatter/fixed_point.h"
#include "formatter/text_tail.h"
#include "formatter/token_guard.h"

namespace korva {

namespace {

constexpr char kCtrlZ = 26;

}  // namespace

FormatOutcome FormatSource(const Style& style, std::string_view text, LineEndForm form) {
  FormatOutcome outcome;
  try {
    FormatOptions options = style.format;
    options.Words = style.words ? style.words.get() : &NoWords();
    SettledText formatted = FormatSettled(text, options);
    if (!formatted.settled)
      return FormatOutcome{false, {}, std::string(kTextUnsettledMessage), 0, kTextUnsettled};
    outcome.text =
        form == LineEndForm::kUnix ? WithUnixLineEnds(formatted.text) : std::move(formatted.text);
    // No text leaves whose program differs from the input's.
    if (TokenVerdict verdict = CompareTokens(text, outcome.text); !verdict.same)
      return FormatOutcome{
          false, {}, TokensChangedMessage(verdict.open_literal_line), verdict.line, kTokensChanged};
  } catch (const std::bad_alloc&) {
    outcome = FormatOutcome{false, {}, std::string(kNotEnoughMemoryMessage), 0, kNotEnoughMemory};
  }
  return outcome;
}

// A tail after the program text stays as it is, behind the Ctrl-Z that hides it.
std::string WithUnixLineEnds(const std::string& text) {
  TextParts parts = SplitAtTail(text);
  std::string_view program = parts.program;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < program.size(); ++i)
    if (program[i] != '\r' || i + 1 >= program.size() || program[i + 1] != '\n') out += program[i];
  while (!out.empty() && out.back() == kCtrlZ) out.pop_back();
  return WithTail(std::move(out), parts.tail);
}

}  // namespace korva
