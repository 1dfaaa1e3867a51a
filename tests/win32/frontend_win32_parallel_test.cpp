// Runs of korva.exe side by side in one directory (under Wine in CI).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

// The temporary names are unique to each run and created exclusively, so runs that share a
// directory leave exactly what each leaves alone.
TEST(Win32ParallelRunsTest, RunsInOneDirectoryDoNotDisturbEachOther) {
  const Names names{"A.PAS", "B.PAS", "C.PAS", "D.PAS", "E.PAS", "F.PAS"};
  test::TempDir shared;
  test::TempDir outputs;
  std::vector<std::string> sources;
  for (size_t i = 0; i < names.size(); ++i) {
    sources.push_back(test::WorkloadSource(100000, static_cast<char>('a' + i)));
    shared.WriteFile(names[i], sources[i]);
  }
  std::vector<pid_t> runs;
  for (size_t i = 0; i < names.size(); ++i)
    runs.push_back(test::SpawnKorva(shared.path(), {"-s:60", names[i]},
                                    outputs.PathOf("out" + std::to_string(i))));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(test::WaitForExit(runs[i]), kExitSuccess) << names[i];
    EXPECT_TRUE(outputs.ReadFile("out" + std::to_string(i)).starts_with("Korva 1.01\r\n"));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(shared.ReadFile(names[i]), test::FormattedText(sources[i], {.LineLength = 60}));
    EXPECT_EQ(shared.ReadFile(names[i].substr(0, 1) + ".BAK"), sources[i]);
  }
  EXPECT_EQ(test::TempFilesBelow(shared.path()), Names{});
  EXPECT_EQ(shared.List().size(), 2 * names.size());
}

// A word with letters beyond ASCII and backslashes reaches the program as it was given.
TEST(Win32ParallelRunsTest, CommandLineWordsArriveWhole) {
  test::TempDir dir;
  test::TempDir outputs;
  dir.MakeDir("sub");
  dir.WriteFile("sub\\Ωmega.pas", test::WorkloadSource(100, 'x'));
  pid_t run = test::SpawnKorva(dir.path(), {"sub\\Ωmega"}, outputs.PathOf("out"));
  EXPECT_EQ(test::WaitForExit(run), kExitSuccess);
  EXPECT_TRUE(outputs.ReadFile("out").ends_with(")\r\n"));
  EXPECT_NE(outputs.ReadFile("out").find("\r\nΩmega.pas\r\n"), std::string::npos);
  EXPECT_EQ(dir.ReadFile("sub\\Ωmega.BAK"), test::WorkloadSource(100, 'x'));
}

}  // namespace
}  // namespace korva
