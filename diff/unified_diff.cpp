#include "diff/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diff/line_matching.h"

namespace korva {

namespace {

constexpr size_t kContext = 3;
constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// The lines of a text, each with its LF, so that a last line without one differs from the
// same line with: found by their starts in the text, so that a diff of a big file holds
// little beside it.
class Lines {
 public:
  explicit Lines(const std::string& text) : text_(text) {
    for (size_t start = 0; start < text.size();) {
      starts_.push_back(static_cast<uint32_t>(start));
      size_t end = text.find('\n', start);
      start = end == std::string::npos ? text.size() : end + 1;
    }
    starts_.push_back(static_cast<uint32_t>(text.size()));
  }
  size_t size() const { return starts_.size() - 1; }
  std::string_view operator[](size_t i) const {
    return text_.substr(starts_[i], starts_[i + 1] - starts_[i]);
  }

 private:
  std::string_view text_;
  std::vector<uint32_t> starts_;
};

enum class EditType : uint8_t { kCommon, kDelete, kAdd };

uint32_t Number(size_t line) {
  return static_cast<uint32_t>(line);
}

// Small, as a diff of a big file has one per line: the line is found by its number.
struct Edit {
  EditType type;
  uint32_t old_line, new_line;  // lines of each side before this edit
};

// Each distinct line as a number, so that the library compares numbers, not texts.
std::vector<int> LineIds(const Lines& lines, std::unordered_map<std::string_view, int>& ids) {
  std::vector<int> numbers;
  numbers.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    numbers.push_back(ids.try_emplace(lines[i], static_cast<int>(ids.size())).first->second);
  return numbers;
}

// The shortest edit script, with the deletions of each change before its additions.
std::vector<Edit> EditScript(const Lines& a, const Lines& b) {
  std::vector<std::pair<size_t, size_t>> common;
  {
    std::unordered_map<std::string_view, int> ids;
    std::vector<int> a_ids = LineIds(a, ids), b_ids = LineIds(b, ids);
    ids = {};
    common = CommonLineIds(a_ids, b_ids);
  }
  std::vector<Edit> edits;
  size_t i = 0, j = 0;
  auto change_up_to = [&](size_t a_end, size_t b_end) {
    for (; i < a_end; ++i) edits.push_back({EditType::kDelete, Number(i), Number(j)});
    for (; j < b_end; ++j) edits.push_back({EditType::kAdd, Number(i), Number(j)});
  };
  for (auto [a_common, b_common] : common) {
    change_up_to(a_common, b_common);
    edits.push_back({EditType::kCommon, Number(i), Number(j)});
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

void AppendLine(std::string& out, char mark, std::string_view line) {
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

using Sink = std::function<void(const std::string&)>;

constexpr size_t kPieceSize = 64 * 1024;

// Hands the hunk on in pieces: one hunk may be the whole text.
void WriteHunk(const Lines& a, const Lines& b, const std::vector<Edit>& edits, const Hunk& hunk,
               const Sink& sink) {
  const Edit& first = edits[hunk.begin];
  auto [old_count, new_count] = Counts(edits, hunk.begin, hunk.end);
  std::string out =
      "@@ -" + Range(first.old_line, old_count) + " +" + Range(first.new_line, new_count) + " @@\n";
  for (size_t i = hunk.begin; i < hunk.end; ++i) {
    const Edit& edit = edits[i];
    char mark = edit.type == EditType::kAdd ? '+' : edit.type == EditType::kDelete ? '-' : ' ';
    AppendLine(out, mark, edit.type == EditType::kAdd ? b[edit.new_line] : a[edit.old_line]);
    if (out.size() >= kPieceSize) {
      sink(out);
      out.clear();
    }
  }
  sink(out);
}

}  // namespace

void WriteUnifiedDiff(const std::string& old_text, const std::string& new_text,
                      const std::string& name, const Sink& sink) {
  if (old_text == new_text) return;
  Lines a(old_text), b(new_text);
  std::vector<Edit> edits = EditScript(a, b);
  // An unquoted name with a blank ends at a tab, as git writes it: patch(1) reads the name
  // up to it. (A quoted name ends at its closing quote.)
  bool tab = !name.starts_with('"') && name.find(' ') != std::string::npos;
  const std::string shown = tab ? name + "\t" : name;
  sink("--- " + shown + "\n+++ " + shown + "\n");
  for (const Hunk& hunk : Hunks(edits)) WriteHunk(a, b, edits, hunk, sink);
}

std::string UnifiedDiff(const std::string& old_text, const std::string& new_text,
                        const std::string& name) {
  std::string out;
  WriteUnifiedDiff(old_text, new_text, name, [&out](const std::string& piece) { out += piece; });
  return out;
}

}  // namespace korva
