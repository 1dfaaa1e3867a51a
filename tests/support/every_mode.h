// One text through every way of running the program as a process: in place (twice),
// --check, --unix, --stdin (also with --unix) and --diff applied with patch.
#pragma once

#include <string>
#include <vector>

namespace korva::test {

// Each mode with `options` must turn `input` into `expected` (with --unix, its UnixForm);
// the first in-place run keeps `input` as the backup (none when nothing changes), the second
// changes nothing, and --check afterwards finds nothing to do.
void ExpectInEveryMode(const std::string& input, const std::string& expected,
                       const std::vector<std::string>& options);

}  // namespace korva::test
