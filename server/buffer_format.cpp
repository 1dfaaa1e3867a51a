#include "server/buffer_format.h"

namespace korva::lsp {

namespace {

constexpr char kCtrlZ = 26;

bool HasDosLineEnds(std::string_view text) {
  size_t lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
}

size_t TrailingMarks(std::string_view text) {
  size_t end = text.find_last_not_of(kCtrlZ);
  return end == std::string_view::npos ? text.size() : text.size() - end - 1;
}

}  // namespace

FormatOutcome FormatBuffer(const Style& style, std::string_view text) {
  bool dos = HasDosLineEnds(text);
  FormatOutcome outcome = FormatSource(style, text, dos ? LineEndForm::kDos : LineEndForm::kUnix);
  // The end-of-file marks belong to files on disk (the classic form may end in two); an
  // editor writes the buffer as it stands, so it keeps only as many as it had.
  size_t had = TrailingMarks(text);
  while (outcome.ok && TrailingMarks(outcome.text) > had) outcome.text.pop_back();
  return outcome;
}

}  // namespace korva::lsp
