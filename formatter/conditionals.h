// Conditional compilation and the structure stack. The compiler reads one branch of an
// {$IFDEF} ... {$ELSE} ... {$ENDIF}; a text often opens the same structure in each branch
// (one heading or record line per platform, one END after {$ENDIF}). So every branch is
// read from the structure that its {$IF...} found, and after {$ENDIF} the text goes on from
// where the last branch left it (a Turbo Pascal text's fallback after {$IFDEF FPC} ...
// {$ELSE}, often); a text whose first branches leave the structure as they found it is laid
// out as before. The directives themselves are placed as comments are.
#pragma once

#include <cstddef>
#include <string_view>

#include "formatter/format_state.h"

namespace korva {

// How many characters after a directive's "$" NoteDirective needs: the longest name and
// the character after it.
inline constexpr size_t kDirectiveLookahead = 7;

// Called at the opening "{" or "(" of a directive, with `text` the characters after its
// "$" (as far as they are read ahead): acts on the conditional directives (IFDEF, IFNDEF,
// IFOPT, IF, IFC; ELSE, ELSEIF, ELSEC, ELIFC; ENDIF, IFEND, ENDC), on nothing else.
void NoteDirective(FormatState& s, std::string_view text);

}  // namespace korva
