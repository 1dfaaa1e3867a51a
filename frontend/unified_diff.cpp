#include "frontend/unified_diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frontend/line_matching.h"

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

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// The shortest edit script, with the deletions of each change before its additions.
std::vector<Edit> EditScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<Edit> edits;
  size_t i = 0, j = 0;
  auto change_up_to = [&](size_t a_end, size_t b_end) {
    for (; i < a_end; ++i) edits.push_back({EditType::kDelete, &a[i], i, j});
    for (; j < b_end; ++j) edits.push_back({EditType::kAdd, &b[j], i, j});
  };
  for (auto [a_common, b_common] : CommonLines(Views(a), Views(b))) {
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
