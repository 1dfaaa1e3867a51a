#include "server/buffer_format.h"

namespace korva::lsp {

namespace {

constexpr char kCtrlZ = 26;

bool HasDosLineEnds(std::string_view text) {
  size_t lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
}

}  // namespace

FormatOutcome FormatBuffer(const Style& style, std::string_view text) {
  bool dos = HasDosLineEnds(text);
  FormatOutcome outcome = FormatSource(style, text, dos ? LineEndForm::kDos : LineEndForm::kUnix);
  // The end-of-file mark belongs to files on disk; an editor writes the buffer as it stands.
  bool had_mark = !text.empty() && text.back() == kCtrlZ;
  if (outcome.ok && dos && !had_mark && !outcome.text.empty() && outcome.text.back() == kCtrlZ)
    outcome.text.pop_back();
  return outcome;
}

}  // namespace korva::lsp
