/*
 * Runs patch through the shell in a fresh directory and reads the result back; its messages go to
 * patch.log, which is shown on failure.
 */
#include "support/patch_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/golden.h"
#include "support/temp_dir.h"

namespace korva::test {

int RunShell(const std::string& command) {
  int raw = std::system(command.c_str());
  // system gives a wait status, not an exit code; an end by a signal also gives -1.
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string ApplyPatch(const std::string& name, const std::string& original,
                       const std::string& patch_input) {
  TempDir dir;
  dir.WriteFile(name, original);
  dir.WriteFile("input.patch", patch_input);
  // The option "-r -" keeps patch from leaving a reject file.
  std::string command = "cd '" + dir.path() + "' && patch -s -p0 --no-backup-if-mismatch " +
                        "-r - < input.patch > patch.log 2>&1";
  EXPECT_EQ(RunShell(command), 0) << ReadBytes(dir.PathOf("patch.log")) << "\ninput:\n"
                                  << patch_input;
  return dir.ReadFile(name);
}

}  // namespace korva::test
