// Unified diffs of two texts, line by line, in the form patch(1) applies.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The unified diff from `old_text` to `new_text` with three lines of context under the
// headers "--- NAME" and "+++ NAME" (a tab after an unquoted NAME with a blank); "" when the texts
// are equal. Lines end at LF; a CR
// before it stays part of the line, and a last line without LF is marked as such.
std::string UnifiedDiff(const std::string& old_text, const std::string& new_text,
                        const std::string& name);

// The same, handed to `sink` a piece at a time (the headers, then each hunk), so that the
// whole diff is never held at once. The hunks are first applied to `old_text` as patch(1)
// would; only when that gives `new_text` exactly is anything handed on (true), else nothing.
bool WriteUnifiedDiff(const std::string& old_text, const std::string& new_text,
                      const std::string& name, const std::function<void(const std::string&)>& sink);

// Applies a unified diff, fed a piece at a time, to `old_text` as patch(1) would, and tells
// whether the result is `expected`. Reads the headers and the hunks; no fuzz, no offsets.
class DiffReplay {
 public:
  DiffReplay(std::string_view old_text, std::string_view expected);
  void Feed(std::string_view piece);
  // True when the whole diff was well formed and rebuilt `expected` exactly.
  bool Matches();

 private:
  void TakeLine(std::string_view line);
  bool StartHunk(std::string_view header);
  bool CopyOldUpTo(size_t line);
  bool Produce(std::string_view text);
  std::string_view OldLine(size_t line) const;

  std::string_view old_text_, expected_;
  std::vector<size_t> old_starts_;  // where each old line begins, and the text's end
  std::string partial_;             // a line not yet complete
  size_t header_lines_ = 0, old_at_ = 0, produced_ = 0;
  size_t old_left_ = 0, new_left_ = 0;  // lines the current hunk still holds
  char last_mark_ = 0;                  // of the hunk line before, for "\ No newline"
  bool pending_lf_ = false;             // the LF of the last produced line, not yet compared
  bool ok_ = true;
};

}  // namespace korva
