// Undoing, in a formatted text, the two changes that reach beyond white space: a long literal
// that line wrapping cut into literal + literal, and the letter case of converted words. A
// Turbo Pascal program means the same either way; undoing them shows that nothing else
// changed where another compiler's output differs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korva::test {

// `formatted` with its cut literals joined again: wherever `original` has one literal and
// `formatted` has literal + literal (+ ...) standing for the same characters, the pieces are
// joined into one literal. nullopt when the tokens part in any other way. Only the part the
// compiler reads (up to the final "end.") is looked at.
std::optional<std::string> JoinCutLiterals(std::string_view original, std::string_view formatted);

// `formatted` with every identifier spelled as in `original`, where both have the same tokens
// (comments read without their white space); nullopt otherwise.
std::optional<std::string> RestoreSpelling(std::string_view original, std::string_view formatted);

}  // namespace korva::test
