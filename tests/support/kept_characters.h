// The check that formatting loses no character: everything but blanks, tabs and line breaks
// must reach the output, in order. Free of GoogleTest, so the fuzz target can use it too.
#pragma once

#include <string>
#include <string_view>

namespace korva::test {

// "" when every character of `input` before its first Ctrl-Z, other than blanks, tabs and
// line breaks, reaches `output` (before its first Ctrl-Z) in the same order, letters compared
// without regard to case. Without `wrapped` nothing else may appear; with it (line wrapping
// cuts literals) the output may also hold added quotes and plus signs. Otherwise a message
// that says where the texts part.
std::string LostCharacters(std::string_view input, std::string_view output, bool wrapped);

}  // namespace korva::test
