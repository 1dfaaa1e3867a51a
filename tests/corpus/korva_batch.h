// Formatting many texts with the real Korva program, each as a file of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

struct FileRun {
  std::string output;   // the formatted file
  std::string backup;   // what the run saved under the backup name
  std::string failure;  // "" when the run succeeded and left every file in place
  // The token guard refused the text: the file still holds it, no backup was made, and
  // `refusal` is the console's line about it ("F00001.PAS(12): Tokens would change; ...").
  bool refused = false;
  std::string refusal;
};

// Writes every text to a file of its own in a temporary directory, formats them with the
// korva executable and `options`, and returns what each file holds afterwards. Many files
// go to one run (a wildcard); when a run fails, its files are formatted one by one to tell
// which of them fails. A run whose only failures are refusals of the token guard succeeds
// (with exit status 2), when every refused file is untouched and has no backup.
std::vector<FileRun> FormatWithProgram(const std::vector<std::string_view>& texts,
                                       const std::vector<std::string>& options);

}  // namespace korva::test
