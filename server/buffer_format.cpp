#include "server/buffer_format.h"

#include <vector>

#include "common/char_sets.h"
#include "diff/line_matching.h"
#include "server/line_hunks.h"

namespace korva::lsp {

namespace {

bool HasDosLineEnds(std::string_view text) {
  size_t lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
}

// True when the text ends its lines in more than one way.
bool HasMixedLineEnds(std::string_view text) {
  bool crlf = false, other = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      crlf = true;
      ++i;
    } else if (text[i] == '\n' || text[i] == '\r') {
      other = true;
    }
  }
  return crlf && other;
}

size_t TrailingMarks(std::string_view text) {
  size_t end = text.find_last_not_of(kEndOfFile);
  return end == std::string_view::npos ? text.size() : text.size() - end - 1;
}

size_t EndLength(std::string_view line) {
  if (line.ends_with("\r\n")) return 2;
  return line.ends_with('\n') || line.ends_with('\r') ? 1 : 0;
}

std::string_view Content(std::string_view line) {
  return line.substr(0, line.size() - EndLength(line));
}

// `formatted` with each line ended as the old line it comes from: a common line as itself,
// a changed one as the old line at the same place in its stretch (or the stretch's last).
std::string WithOwnLineEnds(std::string_view old_text, std::string_view formatted) {
  std::vector<std::string_view> old_lines = SplitLines(old_text), new_lines = SplitLines(formatted);
  std::vector<std::string_view> old_content, new_content;
  for (std::string_view line : old_lines) old_content.push_back(Content(line));
  for (std::string_view line : new_lines) new_content.push_back(Content(line));
  std::vector<size_t> source(new_lines.size());  // the old line whose end each new line takes
  size_t old_at = 0, new_at = 0;
  auto stretch_up_to = [&](size_t old_end, size_t new_end) {
    for (size_t k = 0; new_at + k < new_end; ++k)
      source[new_at + k] = old_end > old_at ? std::min(old_at + k, old_end - 1)
                                            : (old_at > 0 ? old_at - 1 : old_lines.size());
  };
  for (auto [old_common, new_common] : CommonLines(old_content, new_content)) {
    stretch_up_to(old_common, new_common);
    source[new_common] = old_common;
    old_at = old_common + 1;
    new_at = new_common + 1;
  }
  stretch_up_to(old_lines.size(), new_lines.size());
  std::string text;
  text.reserve(formatted.size());
  for (size_t k = 0; k < new_lines.size(); ++k) {
    std::string_view line = new_lines[k];
    bool both_end =
        source[k] < old_lines.size() && EndLength(line) > 0 && EndLength(old_lines[source[k]]) > 0;
    if (!both_end) {
      text += line;
      continue;
    }
    text += Content(line);
    std::string_view old_line = old_lines[source[k]];
    text += old_line.substr(old_line.size() - EndLength(old_line));
  }
  return text;
}

}  // namespace

FormatOutcome FormatBuffer(const Style& style, std::string_view text) {
  bool dos = HasDosLineEnds(text);
  FormatOutcome outcome = FormatSource(style, text, dos ? LineEndForm::kDos : LineEndForm::kUnix);
  if (!outcome.ok) return outcome;
  // The end-of-file marks belong to files on disk (the classic form may end in two, the
  // Unix form none); an editor writes the buffer as it stands, so it keeps as many as it had.
  size_t had = TrailingMarks(text);
  while (TrailingMarks(outcome.text) > had) outcome.text.pop_back();
  while (TrailingMarks(outcome.text) < had) outcome.text.push_back(kEndOfFile);
  if (HasMixedLineEnds(text)) outcome.text = WithOwnLineEnds(text, outcome.text);
  return outcome;
}

}  // namespace korva::lsp
