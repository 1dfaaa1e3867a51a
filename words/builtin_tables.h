// The five builtin word tables of Turbo Pascal 6.0 and its standard units, in the
// order and letter case in which they are listed and entered into the dictionary.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace korva {

using WordTable = std::span<const std::string_view>;

extern const WordTable ProcedureWords;  // 138 entries
extern const WordTable FunctionWords;   // 85
extern const WordTable ReservedWords;   // 62
extern const WordTable TypeWords;       // 33
extern const WordTable VariableWords;   // 226

// Writes `table` to `out`: an empty line, then the entries separated by ", ", lines of at
// most 79 characters, each ended by CR LF, and a line end after the last entry.
void ListWords(WordTable table, std::ostream& out);

}  // namespace korva
