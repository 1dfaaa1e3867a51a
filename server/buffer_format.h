// Formatting an editor's buffer: the document keeps its own line ends and gets no Ctrl-Z.
#pragma once

#include <string_view>

#include "formatter/format_source.h"

namespace korva::lsp {

// `text` formatted with `style`. A text whose first line end is CR LF keeps CR LF, any other
// gets LF; a final Ctrl-Z is not added (one the text had is kept where the form keeps it).
FormatOutcome FormatBuffer(const Style& style, std::string_view text);

}  // namespace korva::lsp
