#include "server/line_hunks.h"

#include <unordered_map>

#include "frontend/line_matching.h"
#include "server/line_anchors.h"

namespace korva::lsp {

std::vector<std::string_view> SplitLines(std::string_view text) {
  return SplitLines(text, LineIndex(text));
}

std::vector<std::string_view> SplitLines(std::string_view text, const LineIndex& index) {
  std::vector<std::string_view> lines;
  for (size_t line = 0; line < index.LineCount(); ++line) {
    size_t start = index.LineStart(line), end = index.LineStart(line + 1);
    if (end > start) lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<Hunk> LineHunks(const std::vector<std::string_view>& old_lines,
                            const std::vector<std::string_view>& new_lines) {
  // Each distinct line as a number, once: the anchors and every stretch compare numbers.
  std::unordered_map<std::string_view, int> numbers;
  numbers.reserve(old_lines.size() + new_lines.size());
  auto ids_of = [&](const std::vector<std::string_view>& lines) {
    std::vector<int> ids;
    ids.reserve(lines.size());
    for (std::string_view line : lines)
      ids.push_back(numbers.try_emplace(line, static_cast<int>(numbers.size())).first->second);
    return ids;
  };
  std::vector<int> old_ids = ids_of(old_lines), new_ids = ids_of(new_lines);
  std::vector<Hunk> hunks;
  size_t old_at = 0, new_at = 0;
  // Marks the numbers of the lines of one stretch; a stretch whose sides share no line (a
  // block of re-indented lines) needs no diff at all.
  std::vector<size_t> seen_in(numbers.size(), static_cast<size_t>(-1));
  auto share_a_line = [&](size_t old_end, size_t new_end) {
    for (size_t j = new_at; j < new_end; ++j) seen_in[new_ids[j]] = new_at;
    for (size_t i = old_at; i < old_end; ++i)
      if (seen_in[old_ids[i]] == new_at) return true;
    return false;
  };
  auto close_up_to = [&](size_t old_common, size_t new_common) {
    if (old_common > old_at || new_common > new_at)
      hunks.push_back({old_at, old_common, new_at, new_common});
    old_at = old_common + 1;
    new_at = new_common + 1;
  };
  // The stretch up to each anchor is diffed on its own: its equal first and last lines are
  // common without a search, the rest goes to the diff.
  auto diff_up_to = [&](size_t old_end, size_t new_end) {
    while (old_at < old_end && new_at < new_end && old_ids[old_at] == new_ids[new_at])
      close_up_to(old_at, new_at);
    size_t tail = 0;
    while (old_at + tail < old_end && new_at + tail < new_end &&
           old_ids[old_end - tail - 1] == new_ids[new_end - tail - 1])
      ++tail;
    if (old_at + tail < old_end && new_at + tail < new_end &&
        share_a_line(old_end - tail, new_end - tail)) {
      std::vector<int> old_part(old_ids.begin() + old_at, old_ids.begin() + old_end - tail);
      std::vector<int> new_part(new_ids.begin() + new_at, new_ids.begin() + new_end - tail);
      size_t old_base = old_at, new_base = new_at;
      for (auto [old_common, new_common] : CommonLineIds(old_part, new_part))
        close_up_to(old_base + old_common, new_base + new_common);
    }
    for (; tail > 0; --tail) close_up_to(old_end - tail, new_end - tail);
  };
  for (auto [old_anchor, new_anchor] : UniqueAnchors(old_ids, new_ids, numbers.size())) {
    diff_up_to(old_anchor, new_anchor);
    close_up_to(old_anchor, new_anchor);
  }
  diff_up_to(old_lines.size(), new_lines.size());
  close_up_to(old_lines.size(), new_lines.size());
  return hunks;
}

}  // namespace korva::lsp
