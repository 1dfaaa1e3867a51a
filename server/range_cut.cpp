#include "server/range_cut.h"

#include <algorithm>

#include "common/case_routines.h"

namespace korva::lsp {

namespace {

bool IsFree(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The formatter changes blanks, line ends and letter case; lines that agree in all else
// hold the same text.
bool Correspond(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    while (i < a.size() && IsFree(a[i])) ++i;
    while (j < b.size() && IsFree(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (UpCaseChar(a[i]) != UpCaseChar(b[j])) return false;
  }
}

// True when the `count` old lines from `old_at` pair off with the new lines from `new_at`.
bool PairOff(size_t old_at, size_t new_at, size_t count,
             const std::vector<std::string_view>& old_lines,
             const std::vector<std::string_view>& new_lines) {
  for (size_t k = 0; k < count; ++k)
    if (!Correspond(old_lines[old_at + k], new_lines[new_at + k])) return false;
  return true;
}

}  // namespace

std::vector<Hunk> CutToRange(const std::vector<Hunk>& hunks, LineRange range,
                             const std::vector<std::string_view>& old_lines,
                             const std::vector<std::string_view>& new_lines) {
  std::vector<Hunk> kept;
  for (Hunk hunk : hunks) {
    // An insertion between two lines belongs to the range when both neighbours do.
    size_t touched_last = hunk.old_end > hunk.old_begin ? hunk.old_end - 1 : hunk.old_begin;
    if (touched_last < range.first || hunk.old_begin > range.last) continue;
    if (hunk.old_begin == hunk.old_end && hunk.old_begin == range.first && range.first > 0)
      continue;
    size_t front = range.first > hunk.old_begin ? range.first - hunk.old_begin : 0;
    size_t back = hunk.old_end > range.last + 1 ? hunk.old_end - range.last - 1 : 0;
    if (hunk.new_end - hunk.new_begin < front + back) continue;
    if (!PairOff(hunk.old_begin, hunk.new_begin, front, old_lines, new_lines)) continue;
    if (!PairOff(hunk.old_end - back, hunk.new_end - back, back, old_lines, new_lines)) continue;
    kept.push_back(
        {hunk.old_begin + front, hunk.old_end - back, hunk.new_begin + front, hunk.new_end - back});
  }
  return kept;
}

}  // namespace korva::lsp
