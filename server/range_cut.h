// Range formatting: only the changes on the lines of a range, every other line as it is.
#pragma once

#include <string_view>
#include <vector>

#include "server/line_hunks.h"

namespace korva::lsp {

// Old lines [first, last] of a range.
struct LineRange {
  size_t first = 0, last = 0;
};

// The parts of `hunks` that change only lines of `range`. A hunk that reaches past the range
// is cut at its edges where the old and new lines there correspond one to one (the same
// text but for blanks and letter case, as re-indented lines are); where they do not, cutting
// could lose or repeat text, so that hunk is left out.
std::vector<Hunk> CutToRange(const std::vector<Hunk>& hunks, LineRange range,
                             const std::vector<std::string_view>& old_lines,
                             const std::vector<std::string_view>& new_lines);

}  // namespace korva::lsp
