// The changed stretches of lines between a text and its formatted form.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "server/positions.h"

namespace korva::lsp {

// Old lines [old_begin, old_end) become new lines [new_begin, new_end).
struct Hunk {
  size_t old_begin = 0, old_end = 0;
  size_t new_begin = 0, new_end = 0;
};

// The lines of `text`, each with its line end (LF, CR LF or a lone CR), as LineIndex counts
// them; a last line without line end is a line too, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);
// The same with the text's line index at hand.
std::vector<std::string_view> SplitLines(std::string_view text, const LineIndex& index);

// The stretches in which `old_lines` and `new_lines` differ, in order, none when equal.
std::vector<Hunk> LineHunks(const std::vector<std::string_view>& old_lines,
                            const std::vector<std::string_view>& new_lines);

}  // namespace korva::lsp
