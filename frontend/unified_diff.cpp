#include "frontend/unified_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korva {

namespace {

constexpr size_t kContext = 3;
constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// Each line with its LF, so that a last line without one differs from the same line with.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

enum class EditType { kCommon, kDelete, kAdd };

struct Edit {
  EditType type;
  const std::string* line;
  size_t old_line, new_line;  // lines of each side before this edit
};

// Each distinct line as a number, so that the library compares numbers, not texts.
std::vector<int> LineIds(const std::vector<std::string>& lines,
                         std::unordered_map<std::string_view, int>& ids) {
  std::vector<int> numbers;
  for (const std::string& line : lines)
    numbers.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
  return numbers;
}

// The places in `ids` of the lines that also occur in `other`: only those can be common.
// Leaving the others out keeps the result and spares the quadratic worst case, as when only
// the line ends change.
std::vector<size_t> Matchable(const std::vector<int>& ids, const std::vector<int>& other) {
  std::unordered_set<int> present(other.begin(), other.end());
  std::vector<size_t> places;
  for (size_t i = 0; i < ids.size(); ++i)
    if (present.contains(ids[i])) places.push_back(i);
  return places;
}

std::vector<int> At(const std::vector<int>& ids, const std::vector<size_t>& places) {
  std::vector<int> picked;
  for (size_t place : places) picked.push_back(ids[place]);
  return picked;
}

// The index pairs of the lines of a longest common subsequence, in order.
std::vector<std::pair<size_t, size_t>> CommonLines(const std::vector<int>& a,
                                                   const std::vector<int>& b) {
  std::vector<size_t> in_a = Matchable(a, b), in_b = Matchable(b, a);
  std::vector<std::pair<size_t, size_t>> common;
  if (in_a.empty() || in_b.empty()) return common;
  dtl::Diff<int, std::vector<int>> diff(At(a, in_a), At(b, in_b));
  diff.compose();
  for (const auto& [id, info] : diff.getSes().getSequence())
    if (info.type == dtl::SES_COMMON)
      common.emplace_back(in_a[info.beforeIdx - 1], in_b[info.afterIdx - 1]);
  return common;
}

// The shortest edit script, with the deletions of each change before its additions.
std::vector<Edit> EditScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::unordered_map<std::string_view, int> ids;
  std::vector<int> a_ids = LineIds(a, ids), b_ids = LineIds(b, ids);
  std::vector<Edit> edits;
  size_t i = 0, j = 0;
  auto change_up_to = [&](size_t a_end, size_t b_end) {
    for (; i < a_end; ++i) edits.push_back({EditType::kDelete, &a[i], i, j});
    for (; j < b_end; ++j) edits.push_back({EditType::kAdd, &b[j], i, j});
  };
  for (auto [a_common, b_common] : CommonLines(a_ids, b_ids)) {
    change_up_to(a_common, b_common);
    edits.push_back({EditType::kCommon, &a[i], i, j});
    ++i;
    ++j;
  }
  change_up_to(a.size(), b.size());
  return edits;
}

// "start,count" of one side of a hunk header; an empty side names the line before it.
std::string Range(size_t start, size_t count) {
  if (count == 1) return std::to_string(start + 1);
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

bool Changed(const Edit& edit) {
  return edit.type != EditType::kCommon;
}

struct Hunk {
  size_t begin, end;  // edits [begin, end)
};

// Changes closer than twice the context share one hunk, as diff -u does.
std::vector<Hunk> Hunks(const std::vector<Edit>& edits) {
  std::vector<Hunk> hunks;
  for (size_t i = 0; i < edits.size(); ++i) {
    if (!Changed(edits[i])) continue;
    size_t begin = i > kContext ? i - kContext : 0;
    if (!hunks.empty() && begin <= hunks.back().end) {
      begin = hunks.back().begin;
      hunks.pop_back();
    }
    hunks.push_back({begin, std::min(edits.size(), i + 1 + kContext)});
  }
  return hunks;
}

void AppendLine(std::string& out, char mark, const std::string& line) {
  out += mark;
  out += line;
  if (line.empty() || line.back() != '\n') out += "\n" + std::string(kNoNewline);
}

// Old and new line counts of the edits [begin, end).
std::pair<size_t, size_t> Counts(const std::vector<Edit>& edits, size_t begin, size_t end) {
  size_t old_lines = 0, new_lines = 0;
  for (size_t i = begin; i < end; ++i) {
    if (edits[i].type != EditType::kAdd) ++old_lines;
    if (edits[i].type != EditType::kDelete) ++new_lines;
  }
  return {old_lines, new_lines};
}

void AppendHunk(std::string& out, const std::vector<Edit>& edits, const Hunk& hunk) {
  const Edit& first = edits[hunk.begin];
  auto [old_count, new_count] = Counts(edits, hunk.begin, hunk.end);
  out +=
      "@@ -" + Range(first.old_line, old_count) + " +" + Range(first.new_line, new_count) + " @@\n";
  for (size_t i = hunk.begin; i < hunk.end; ++i) {
    const Edit& edit = edits[i];
    char mark = edit.type == EditType::kAdd ? '+' : edit.type == EditType::kDelete ? '-' : ' ';
    AppendLine(out, mark, *edit.line);
  }
}

}  // namespace

std::string UnifiedDiff(const std::string& old_text, const std::string& new_text,
                        const std::string& name) {
  if (old_text == new_text) return "";
  std::vector<std::string> a = SplitLines(old_text);
  std::vector<std::string> b = SplitLines(new_text);
  std::vector<Edit> edits = EditScript(a, b);
  std::string out = "--- " + name + "\n+++ " + name + "\n";
  for (const Hunk& hunk : Hunks(edits)) AppendHunk(out, edits, hunk);
  return out;
}

}  // namespace korva
