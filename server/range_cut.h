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

// The parts of `hunks` that change only lines of `range`. Formatting changes blanks, line
// ends and letter case only, so the old and new texts (else each hunk's old and new lines)
// hold the same other characters: the change is cut at the new lines where the range's
// first and last characters fall, wherever lines are split or joined around them. Where a
// new line holds characters from both sides of the range's edge (a line joined or split
// across it) the hunk cannot be cut there without losing or repeating text: the edge moves
// inward to the next line where it can, and only the range's lines past it change.
std::vector<Hunk> CutToRange(const std::vector<Hunk>& hunks, LineRange range,
                             const std::vector<std::string_view>& old_lines,
                             const std::vector<std::string_view>& new_lines);

}  // namespace korva::lsp
