#include "server/line_hunks.h"

#include <unordered_map>

#include "diff/line_matching.h"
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

namespace {

// The hunks between two texts whose lines are numbered, built from the start: each common
// line closes the stretch of changes before it.
class HunkBuilder {
 public:
  HunkBuilder(std::vector<int> old_ids, std::vector<int> new_ids, size_t id_count)
      : old_ids_(std::move(old_ids)), new_ids_(std::move(new_ids)), seen_in_(id_count, kNone) {}

  // Diffs the stretch up to each anchor on its own, so long texts cost little more than
  // their changes.
  std::vector<Hunk> Build() {
    for (auto [old_anchor, new_anchor] : UniqueAnchors(old_ids_, new_ids_, seen_in_.size())) {
      DiffUpTo(old_anchor, new_anchor);
      CloseUpTo(old_anchor, new_anchor);
    }
    DiffUpTo(old_ids_.size(), new_ids_.size());
    CloseUpTo(old_ids_.size(), new_ids_.size());
    return std::move(hunks_);
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Old line `old_common` and new line `new_common` are the same: the changes before them
  // make a hunk.
  void CloseUpTo(size_t old_common, size_t new_common) {
    if (old_common > old_at_ || new_common > new_at_)
      hunks_.push_back({old_at_, old_common, new_at_, new_common});
    old_at_ = old_common + 1;
    new_at_ = new_common + 1;
  }

  // The stretch up to the ends: its equal first and last lines are common without a search,
  // the rest goes to the diff when its sides share a line at all.
  void DiffUpTo(size_t old_end, size_t new_end) {
    while (old_at_ < old_end && new_at_ < new_end && old_ids_[old_at_] == new_ids_[new_at_])
      CloseUpTo(old_at_, new_at_);
    size_t tail = 0;
    while (old_at_ + tail < old_end && new_at_ + tail < new_end &&
           old_ids_[old_end - tail - 1] == new_ids_[new_end - tail - 1])
      ++tail;
    if (ShareALine(old_end - tail, new_end - tail)) DiffMiddle(old_end - tail, new_end - tail);
    for (; tail > 0; --tail) CloseUpTo(old_end - tail, new_end - tail);
  }

  void DiffMiddle(size_t old_end, size_t new_end) {
    std::vector<int> old_part(old_ids_.begin() + old_at_, old_ids_.begin() + old_end);
    std::vector<int> new_part(new_ids_.begin() + new_at_, new_ids_.begin() + new_end);
    size_t old_base = old_at_, new_base = new_at_;
    for (auto [old_common, new_common] : CommonLineIds(old_part, new_part))
      CloseUpTo(old_base + old_common, new_base + new_common);
  }

  // A stretch whose sides share no line (a block of re-indented lines) needs no diff.
  bool ShareALine(size_t old_end, size_t new_end) {
    for (size_t j = new_at_; j < new_end; ++j) seen_in_[new_ids_[j]] = new_at_;
    for (size_t i = old_at_; i < old_end; ++i)
      if (seen_in_[old_ids_[i]] == new_at_) return true;
    return false;
  }

  std::vector<int> old_ids_, new_ids_;
  std::vector<size_t> seen_in_;  // per line number: the stretch that last marked it
  std::vector<Hunk> hunks_;
  size_t old_at_ = 0, new_at_ = 0;
};

// Each distinct line as a number, the same in both texts.
std::vector<int> Numbered(const std::vector<std::string_view>& lines,
                          std::unordered_map<std::string_view, int>& numbers) {
  std::vector<int> ids;
  ids.reserve(lines.size());
  for (std::string_view line : lines)
    ids.push_back(numbers.try_emplace(line, static_cast<int>(numbers.size())).first->second);
  return ids;
}

}  // namespace

std::vector<Hunk> LineHunks(const std::vector<std::string_view>& old_lines,
                            const std::vector<std::string_view>& new_lines) {
  std::unordered_map<std::string_view, int> numbers;
  numbers.reserve(old_lines.size() + new_lines.size());
  std::vector<int> old_ids = Numbered(old_lines, numbers);
  std::vector<int> new_ids = Numbered(new_lines, numbers);
  return HunkBuilder(std::move(old_ids), std::move(new_ids), numbers.size()).Build();
}

}  // namespace korva::lsp
