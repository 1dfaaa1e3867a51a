#include "server/range_cut.h"

#include <algorithm>
#include <optional>

#include "common/case_routines.h"

namespace korva::lsp {

namespace {

bool IsFree(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters of `lines` [begin, end) that formatting keeps (all but blanks and line
// ends), upper-cased; `before[k]` counts those ahead of line begin + k.
std::string Kept(const std::vector<std::string_view>& lines, size_t begin, size_t end,
                 std::vector<size_t>& before) {
  std::string kept;
  before.clear();
  for (size_t line = begin; line < end; ++line) {
    before.push_back(kept.size());
    for (char c : lines[line])
      if (!IsFree(c)) kept += UpCaseChar(c);
  }
  before.push_back(kept.size());
  return kept;
}

// The new lines of `hunk` that hold exactly the old lines [first, last] of it, or of as many
// of them as can be cut out: cut where the characters before the first and after the last
// end a line.
std::optional<Hunk> Cut(const Hunk& hunk, size_t first, size_t last,
                        const std::vector<std::string_view>& old_lines,
                        const std::vector<std::string_view>& new_lines) {
  std::vector<size_t> old_before, new_before;
  if (Kept(old_lines, hunk.old_begin, hunk.old_end, old_before) !=
      Kept(new_lines, hunk.new_begin, hunk.new_end, new_before))
    return std::nullopt;
  auto new_line = [&](size_t old_line) -> std::optional<size_t> {
    // Blank lines hold no kept character: the edge keeps as many of them on each side as
    // the old lines have there.
    size_t count = old_before[old_line - hunk.old_begin];
    auto [old_low, old_high] = std::equal_range(old_before.begin(), old_before.end(), count);
    auto [new_low, new_high] = std::equal_range(new_before.begin(), new_before.end(), count);
    if (new_low == new_high) return std::nullopt;  // the edge falls inside a new line
    size_t blanks_before =
        old_line - hunk.old_begin - static_cast<size_t>(old_low - old_before.begin());
    size_t blanks_after =
        static_cast<size_t>(old_high - old_before.begin()) - 1 - (old_line - hunk.old_begin);
    size_t room = static_cast<size_t>(new_high - new_low) - 1;
    size_t at = static_cast<size_t>(new_low - new_before.begin()) +
                (blanks_after >= room ? 0 : room - blanks_after);
    at = std::min(at, static_cast<size_t>(new_low - new_before.begin()) + blanks_before);
    return hunk.new_begin + at;
  };
  // An edge inside a new line (a line joined or split across it) moves inward to the next
  // line where it can be cut: the rest of the range still gets its change.
  std::optional<size_t> begin, end;
  while (first <= last && !(begin = new_line(first))) ++first;
  while (first <= last && !(end = new_line(last + 1))) --last;
  if (first > last || !begin || !end || *end < *begin) return std::nullopt;
  return Hunk{first, last + 1, *begin, *end};
}

}  // namespace

std::vector<Hunk> CutToRange(const std::vector<Hunk>& hunks, LineRange range,
                             const std::vector<std::string_view>& old_lines,
                             const std::vector<std::string_view>& new_lines) {
  auto changes = [&](const Hunk& cut) {
    return cut.new_end - cut.new_begin != cut.old_end - cut.old_begin ||
           !std::equal(old_lines.begin() + cut.old_begin, old_lines.begin() + cut.old_end,
                       new_lines.begin() + cut.new_begin);
  };
  // Cut from the whole texts where they hold the same characters (the usual case): the
  // matching of lines, which may pair a line with a like one far away, plays no part.
  if (range.first < old_lines.size()) {
    Hunk whole{0, old_lines.size(), 0, new_lines.size()};
    size_t last = std::min(range.last, old_lines.size() - 1);
    if (std::optional<Hunk> cut = Cut(whole, range.first, last, old_lines, new_lines))
      return changes(*cut) ? std::vector<Hunk>{*cut} : std::vector<Hunk>{};
  }
  std::vector<Hunk> kept;
  for (const Hunk& hunk : hunks) {
    // An insertion between two lines belongs to the range when both neighbours do.
    if (hunk.old_begin == hunk.old_end) {
      if (hunk.old_begin > range.first && hunk.old_begin <= range.last) kept.push_back(hunk);
      continue;
    }
    if (hunk.old_end - 1 < range.first || hunk.old_begin > range.last) continue;
    if (hunk.old_begin >= range.first && hunk.old_end - 1 <= range.last) {
      kept.push_back(hunk);
      continue;
    }
    size_t first = std::max(range.first, hunk.old_begin);
    size_t last = std::min(range.last, hunk.old_end - 1);
    std::optional<Hunk> cut = Cut(hunk, first, last, old_lines, new_lines);
    if (cut && changes(*cut)) kept.push_back(*cut);
  }
  return kept;
}

}  // namespace korva::lsp
