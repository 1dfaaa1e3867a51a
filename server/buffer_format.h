// Formatting an editor's buffer: the document keeps its own line ends and gets no Ctrl-Z.
#pragma once

#include <string_view>

#include "formatter/format_source.h"

namespace korva::lsp {

// `text` formatted with `style`. A text whose first line end is CR LF keeps CR LF, any other
// gets LF; no Ctrl-Z is added at the end (the text's own ones stay as the form keeps them).
FormatOutcome FormatBuffer(const Style& style, std::string_view text);

}  // namespace korva::lsp
