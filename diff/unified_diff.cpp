#include "diff/unified_diff.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/chunk_size.h"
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
      starts_.push_back(start);
      size_t end = text.find('\n', start);
      start = end == std::string::npos ? text.size() : end + 1;
    }
    starts_.push_back(text.size());
  }
  size_t size() const { return starts_.size() - 1; }
  std::string_view operator[](size_t i) const {
    return text_.substr(starts_[i], starts_[i + 1] - starts_[i]);
  }

 private:
  std::string_view text_;
  std::vector<size_t> starts_;  // byte offsets: no text size wraps them
};

// One byte, as a diff of a big file has one per line: the lines it takes are counted from
// the start of its hunk, so no line number is held per edit and none wraps at any size.
enum class Edit : uint8_t { kCommon, kDelete, kAdd };

// The shortest edit script, with the deletions of each change before its additions.
std::vector<Edit> EditScript(const Lines& a, const Lines& b) {
  std::vector<std::pair<size_t, size_t>> common;
  {
    std::unordered_map<std::string_view, int> ids;
    std::vector<int> a_ids = NumberLines(a, ids), b_ids = NumberLines(b, ids);
    ids = {};
    common = CommonLineIds(a_ids, b_ids);
  }
  std::vector<Edit> edits;
  size_t i = 0, j = 0;
  auto change_up_to = [&](size_t a_end, size_t b_end) {
    for (; i < a_end; ++i) edits.push_back(Edit::kDelete);
    for (; j < b_end; ++j) edits.push_back(Edit::kAdd);
  };
  for (auto [a_common, b_common] : common) {
    change_up_to(a_common, b_common);
    edits.push_back(Edit::kCommon);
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

bool Changed(Edit edit) {
  return edit != Edit::kCommon;
}

// The lines of each side that `edit` takes.
void Advance(Edit edit, size_t& old_line, size_t& new_line) {
  if (edit != Edit::kAdd) ++old_line;
  if (edit != Edit::kDelete) ++new_line;
}

struct Hunk {
  size_t begin, end;          // edits [begin, end)
  size_t old_line, new_line;  // lines of each side before its first edit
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
    hunks.push_back({begin, std::min(edits.size(), i + 1 + kContext), 0, 0});
  }
  // Where each begins, counted in one pass over the edits.
  size_t at = 0, old_line = 0, new_line = 0;
  for (Hunk& hunk : hunks) {
    for (; at < hunk.begin; ++at) Advance(edits[at], old_line, new_line);
    hunk.old_line = old_line;
    hunk.new_line = new_line;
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
  for (size_t i = begin; i < end; ++i) Advance(edits[i], old_lines, new_lines);
  return {old_lines, new_lines};
}

using Sink = std::function<void(const std::string&)>;

// Hands the hunk on in pieces: one hunk may be the whole text.
void WriteHunk(const Lines& a, const Lines& b, const std::vector<Edit>& edits, const Hunk& hunk,
               const Sink& sink) {
  auto [old_count, new_count] = Counts(edits, hunk.begin, hunk.end);
  std::string out =
      "@@ -" + Range(hunk.old_line, old_count) + " +" + Range(hunk.new_line, new_count) + " @@\n";
  size_t old_line = hunk.old_line, new_line = hunk.new_line;
  for (size_t i = hunk.begin; i < hunk.end; ++i) {
    Edit edit = edits[i];
    char mark = edit == Edit::kAdd ? '+' : edit == Edit::kDelete ? '-' : ' ';
    AppendLine(out, mark, edit == Edit::kAdd ? b[new_line] : a[old_line]);
    Advance(edit, old_line, new_line);
    if (out.size() >= kChunkSize) {
      sink(out);
      out.clear();
    }
  }
  sink(out);
}

// The numbers of one side of a hunk header, "-START[,COUNT]" or "+START[,COUNT]"; false
// when malformed.
bool ParseSide(std::string_view& text, char sign, size_t& start, size_t& count) {
  if (text.empty() || text.front() != sign) return false;
  const char* end = text.data() + text.size();
  auto [after_start, error] = std::from_chars(text.data() + 1, end, start);
  if (error != std::errc()) return false;
  count = 1;
  if (after_start != end && *after_start == ',') {
    auto [after_count, count_error] = std::from_chars(after_start + 1, end, count);
    if (count_error != std::errc()) return false;
    after_start = after_count;
  }
  text.remove_prefix(static_cast<size_t>(after_start - text.data()));
  return true;
}

}  // namespace

DiffReplay::DiffReplay(std::string_view old_text, std::string_view expected)
    : old_text_(old_text), expected_(expected) {
  for (size_t start = 0; start < old_text.size();) {
    old_starts_.push_back(start);
    size_t lf = old_text.find('\n', start);
    start = lf == std::string_view::npos ? old_text.size() : lf + 1;
  }
  old_starts_.push_back(old_text.size());
}

std::string_view DiffReplay::OldLine(size_t line) const {
  return old_text_.substr(old_starts_[line], old_starts_[line + 1] - old_starts_[line]);
}

void DiffReplay::Feed(std::string_view piece) {
  partial_ += piece;
  size_t at = 0;
  for (size_t lf; ok_ && (lf = partial_.find('\n', at)) != std::string::npos; at = lf + 1)
    TakeLine(std::string_view(partial_).substr(at, lf - at));
  partial_.erase(0, at);
}

bool DiffReplay::Produce(std::string_view text) {
  if (pending_lf_) {
    pending_lf_ = false;
    if (!Produce("\n")) return false;
  }
  if (expected_.substr(produced_, text.size()) != text) return false;
  produced_ += text.size();
  return true;
}

bool DiffReplay::CopyOldUpTo(size_t line) {
  if (line < old_at_ || line >= old_starts_.size()) return false;
  for (; old_at_ < line; ++old_at_)
    if (!Produce(OldLine(old_at_))) return false;
  return true;
}

bool DiffReplay::StartHunk(std::string_view header) {
  size_t old_start = 0, new_start = 0;
  if (!header.starts_with("@@ ")) return false;
  header.remove_prefix(3);
  if (!ParseSide(header, '-', old_start, old_left_) || !header.starts_with(' ')) return false;
  header.remove_prefix(1);
  if (!ParseSide(header, '+', new_start, new_left_) || header != " @@") return false;
  if (old_left_ > 0 && old_start == 0) return false;
  return CopyOldUpTo(old_left_ == 0 ? old_start : old_start - 1);
}

void DiffReplay::TakeLine(std::string_view line) {
  if (header_lines_ < 2) {
    ok_ = line.starts_with(header_lines_ == 0 ? "--- " : "+++ ");
    ++header_lines_;
    return;
  }
  char mark = line.empty() ? 0 : line.front();
  std::string_view content = line.substr(line.empty() ? 0 : 1);
  // The old line just taken without its LF: only a "\ No newline" may follow it.
  bool old_had_lf = old_at_ == 0 || OldLine(old_at_ - 1).ends_with('\n');
  if (mark == '\\') {
    if (last_mark_ == 0) ok_ = false;
    if (last_mark_ == '+' || last_mark_ == ' ') pending_lf_ = false;
    if ((last_mark_ == '-' || last_mark_ == ' ') && old_had_lf) ok_ = false;
    last_mark_ = 0;
    return;
  }
  if (last_mark_ == '-' || last_mark_ == ' ') ok_ = ok_ && old_had_lf;
  last_mark_ = mark;
  bool old_side = mark == ' ' || mark == '-', new_side = mark == ' ' || mark == '+';
  if (!old_side && !new_side) {
    last_mark_ = 0;
    ok_ = old_left_ == 0 && new_left_ == 0 && StartHunk(line);
    return;
  }
  if ((old_side && old_left_ == 0) || (new_side && new_left_ == 0)) {
    ok_ = false;
    return;
  }
  if (old_side) {
    std::string_view old_line = old_at_ + 1 < old_starts_.size() ? OldLine(old_at_) : "";
    if (old_at_ + 1 >= old_starts_.size() || !old_line.starts_with(content) ||
        (old_line.size() != content.size() && old_line.substr(content.size()) != "\n")) {
      ok_ = false;
      return;
    }
    ++old_at_;
    --old_left_;
  }
  if (new_side) {
    ok_ = Produce(content);
    pending_lf_ = true;
    --new_left_;
  }
}

bool DiffReplay::Matches() {
  if (!partial_.empty()) ok_ = false;  // a diff line without its LF
  bool old_had_lf = old_at_ == 0 || OldLine(old_at_ - 1).ends_with('\n');
  if ((last_mark_ == '-' || last_mark_ == ' ') && !old_had_lf) ok_ = false;
  ok_ = ok_ && header_lines_ == 2 && old_left_ == 0 && new_left_ == 0 &&
        CopyOldUpTo(old_starts_.size() - 1) && Produce("");
  return ok_ && produced_ == expected_.size();
}

bool WriteUnifiedDiff(const std::string& old_text, const std::string& new_text,
                      const std::string& name, const Sink& sink) {
  if (old_text == new_text) return true;
  Lines a(old_text), b(new_text);
  std::vector<Edit> edits = EditScript(a, b);
  std::vector<Hunk> hunks = Hunks(edits);
  // An unquoted name with a blank ends at a tab, as git writes it: patch(1) reads the name
  // up to it. (A quoted name ends at its closing quote.)
  bool tab = !name.starts_with('"') && name.find(' ') != std::string::npos;
  const std::string shown = tab ? name + "\t" : name;
  const std::string headers = "--- " + shown + "\n+++ " + shown + "\n";
  // As the token guard checks the text, the replay checks the diff: a diff that would not
  // give the formatted text is never shown.
  DiffReplay replay(old_text, new_text);
  replay.Feed(headers);
  for (const Hunk& hunk : hunks)
    WriteHunk(a, b, edits, hunk, [&replay](const std::string& piece) { replay.Feed(piece); });
  if (!replay.Matches()) return false;
  sink(headers);
  for (const Hunk& hunk : hunks) WriteHunk(a, b, edits, hunk, sink);
  return true;
}

std::string UnifiedDiff(const std::string& old_text, const std::string& new_text,
                        const std::string& name) {
  std::string out;
  WriteUnifiedDiff(old_text, new_text, name, [&out](const std::string& piece) { out += piece; });
  return out;
}

}  // namespace korva
