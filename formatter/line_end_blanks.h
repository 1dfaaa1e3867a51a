// The last step of every run: no line it writes ends in a blank or a tab. Editors that trim
// on save, `git diff --check` and whitespace hooks would otherwise fight the result forever.
#pragma once

#include <memory>

#include "platform/disk_interface.h"

namespace korva {

// A sink that writes what it is given to `sink`, except the blanks and tabs directly before a
// CR, an LF, a Ctrl-Z or the end of the text. Nothing else moves: the next line's
// indentation and every column stay as the passes gave them. Blanks that end a literal left
// open at its line end are characters of that literal: they stay (a comment's white space
// may go). A null `sink` (a failed creation, its code pending) stays null.
std::unique_ptr<FileHandle> WithoutLineEndBlanks(std::unique_ptr<FileHandle> sink);

}  // namespace korva
