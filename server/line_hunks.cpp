/*
 * Cuts texts into lines and turns the lines two texts share into the hunks lying between them.
 */
#include "server/line_hunks.h"

#include "diff/line_matching.h"

namespace korva::lsp {

std::vector<std::string_view> SplitLines(std::string_view text) {
  return SplitLines(text, LineIndex(text));
}

std::vector<std::string_view> SplitLines(std::string_view text, const LineIndex& index) {
  std::vector<std::string_view> lines;
  for (size_t line = 0; line < index.LineCount(); ++line) {
    // The last pass asks for the start of line LineCount(), so the index must answer for one past
    // the end.
    size_t start = index.LineStart(line), end = index.LineStart(line + 1);
    if (end > start) lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<Hunk> LineHunks(const std::vector<std::string_view>& old_lines,
                            const std::vector<std::string_view>& new_lines) {
  std::vector<Hunk> hunks;
  size_t old_at = 0, new_at = 0;
  auto close_up_to = [&](size_t old_common, size_t new_common) {
    // Ends are exclusive: old a b c against new a c d gives {1, 2, 1, 1}, a deletion, then {3, 3,
    // 2, 3}, an insertion.
    if (old_common > old_at || new_common > new_at)
      hunks.push_back({old_at, old_common, new_at, new_common});
    old_at = old_common + 1;
    new_at = new_common + 1;
  };
  for (auto [old_common, new_common] : CommonLines(old_lines, new_lines))
    close_up_to(old_common, new_common);
  // The two ends act as a last common pair, closing a difference after the final shared line.
  close_up_to(old_lines.size(), new_lines.size());
  return hunks;
}

}  // namespace korva::lsp
