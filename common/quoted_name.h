// File names as Korva prints them: no name can add a line, a hunk or a terminal command to
// what the console or a diff shows.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// `name` itself when it holds only printable characters (valid UTF-8 included); otherwise
// in double quotes with C escapes, as git quotes paths: \n, \t, \", \\ and the like, \ooo
// in octal for other control characters and for bytes that are no valid UTF-8 character.
std::string QuotedName(std::string_view name);

}  // namespace korva
