// The formatted text as it is written out: the classic CR LF and final Ctrl-Z, or, with
// --unix, LF line breaks and no end-of-file character.
#pragma once

#include <cstdint>
#include <string>

#include "formatter/fixed_point.h"
#include "formatter/format_file.h"
#include "formatter/format_source.h"

namespace korva {

// `text` formatted in memory with all passes, as an in-place run would write it, and whether
// it settled (when not, the text is `text` itself).
SettledText OutputText(const std::string& text, const FormatOptions& options, bool unix_ends);

}  // namespace korva
