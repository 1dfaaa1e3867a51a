// Standard output of the run. Every console line ends with CR LF, as on DOS.
#pragma once

#include <ostream>
#include <string_view>

namespace korva {

// Binds the console of this thread to `out` for the rest of the run.
void SetConsole(std::ostream& out);
// The bound console stream.
std::ostream& Console();
// Writes `text` and a CR LF line end.
void WriteLine(std::string_view text = {});
// Writes `text` without a line end.
void WriteText(std::string_view text);

}  // namespace korva
