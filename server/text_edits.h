// The answer to a formatting request: the text edits that turn a document into its
// formatted form.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "server/positions.h"
#include "server/range_cut.h"

namespace korva::lsp {

// The TextEdit array from `old_text` to `new_text`, one edit per changed stretch of lines
// (an empty array when nothing changes); with `range`, only the changes on its lines.
nlohmann::json FormattingEdits(std::string_view old_text, std::string_view new_text,
                               std::optional<LineRange> range, PositionEncoding encoding);

}  // namespace korva::lsp
