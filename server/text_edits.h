// The answer to a formatting request: the text edits that turn a document into its
// formatted form.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/positions.h"
#include "server/range_cut.h"

namespace korva::lsp {

struct TextEdit {
  Position start, end;
  std::string new_text;
};

// The TextEdit array from `old_text` to `new_text`, one edit per changed stretch of lines
// (an empty array when nothing changes); with `range`, only the changes on its lines. No
// edit begins or ends inside a character or between a CR and its LF, in either text.
// Before they are handed over the edits are applied to `old_text` as a client would: when
// that does not give exactly the intended text, nothing (a fault of the server's own).
std::optional<nlohmann::json> FormattingEdits(std::string_view old_text, std::string_view new_text,
                                              std::optional<LineRange> range,
                                              PositionEncoding encoding);

// The edit that gives old line `line` of `old_text` the indentation that the same line has in
// `new_text` (its formatted form), changing nothing else; none when the line is blank, keeps
// its indentation, or is split or joined by formatting where it starts.
nlohmann::json IndentEdits(std::string_view old_text, std::string_view new_text, size_t line,
                           PositionEncoding encoding);

// `text` with `edits` applied, positions counted in `encoding`; nothing when the edits are
// out of order or overlap, or a position names no place of `text`.
std::optional<std::string> AppliedEdits(std::string_view text, const std::vector<TextEdit>& edits,
                                        PositionEncoding encoding);

}  // namespace korva::lsp
