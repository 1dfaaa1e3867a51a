// The words that the structure rules of the format pass act on. The dictionary marks each
// with 1 + its place here, so that one look-up of a word tells both the form it is written
// in and which of them it is; the rules list their keywords in the same order.
#pragma once

#include <array>
#include <string_view>

namespace korva {

inline constexpr std::array<std::string_view, 41> kStructureWords{
    // The words that open a structure.
    "BEGIN", "REPEAT", "CASE", "RECORD", "IF", "THEN", "WHILE", "UNTIL", "ELSE", "DO", "OBJECT",
    "ASM", "TYPE", "CONST", "VAR", "LABEL", "USES", "TRY", "CLASS", "INTERFACE", "DISPINTERFACE",
    "INITIALIZATION", "FINALIZATION", "RESOURCESTRING", "THREADVAR",
    // The further words the rules know.
    "PROCEDURE", "FUNCTION", "IMPLEMENTATION", "END", "CONSTRUCTOR", "DESTRUCTOR", "OPERATOR", "OF",
    "TO", "EXCEPT", "FINALLY", "PRIVATE", "PROTECTED", "PUBLIC", "PUBLISHED", "STRICT"};

}  // namespace korva
