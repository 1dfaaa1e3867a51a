// Unified diffs of two texts, line by line, in the form patch(1) applies.
#pragma once

#include <functional>
#include <string>

namespace korva {

// The unified diff from `old_text` to `new_text` with three lines of context under the
// headers "--- NAME" and "+++ NAME" (a tab after an unquoted NAME with a blank); "" when the texts
// are equal. Lines end at LF; a CR
// before it stays part of the line, and a last line without LF is marked as such.
std::string UnifiedDiff(const std::string& old_text, const std::string& new_text,
                        const std::string& name);

// The same, handed to `sink` a piece at a time (the headers, then each hunk), so that the
// whole diff is never held at once.
void WriteUnifiedDiff(const std::string& old_text, const std::string& new_text,
                      const std::string& name, const std::function<void(const std::string&)>& sink);

}  // namespace korva
