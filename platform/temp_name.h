// Names for private files that no one can guess in advance.
#pragma once

#include <string>

namespace korva {

// A fresh temporary-file name in the look of "KORVA.$$$": "KORVA", 16 random hexadecimal
// digits, ".$$$".
std::string MakeTempName();

}  // namespace korva
