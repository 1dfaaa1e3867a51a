// Applying a diff with the system's patch(1), to show that a printed diff is one patch accepts.
#pragma once

#include <string>

namespace korva::test {

// Writes `original` as `name` in a fresh directory, feeds `patch_input` (which may hold other
// lines around the diff) to `patch -p0` there and returns the file's bytes afterwards. A
// failing patch fails the test.
std::string ApplyPatch(const std::string& name, const std::string& original,
                       const std::string& patch_input);

// Runs `command` through the shell; returns its exit status (-1 when it could not run).
int RunShell(const std::string& command);

}  // namespace korva::test
