// Formatting an editor's buffer: the document keeps its own line ends and gets no Ctrl-Z.
#pragma once

#include <string_view>

#include "formatter/format_source.h"

namespace korva::lsp {

// `text` formatted with `style`. A text whose first line end is CR LF keeps CR LF, any other
// gets LF; in a text of mixed line ends each line keeps its own, and a line the formatter
// makes takes that of the old line it comes from, so no line end is changed that a client
// could misread. The Ctrl-Z marks at the text's end stay as many as it had.
FormatOutcome FormatBuffer(const Style& style, std::string_view text);

}  // namespace korva::lsp
