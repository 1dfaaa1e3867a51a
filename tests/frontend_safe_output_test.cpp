// What the program prints cannot be forged by a file name, and output it could not deliver
// is no success: run as a process, the way a user or a script meets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

#include "common/quoted_name.h"
#include "frontend/reporter.h"
#include "support/korva_run.h"
#include "support/patch_tool.h"
#include "support/program_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::kSource;

const std::string kVictim = "begin end.\n";
// A name that, printed raw in a diff, adds a hunk that rewrites victim.txt, a file that no
// run of the test formats.
const std::string kForgedName =
    "x.pas\n+++ victim.txt\n@@ -1 +1 @@\n-begin end.\n+Begin Pwned End.\n#.pas";

// `diff` applied with patch -p0 to `copy`, which gets the files `names` of `dir` first.
void PatchCopy(const test::TempDir& dir, const std::vector<std::string>& names,
               const std::string& diff, const test::TempDir& copy) {
  for (const std::string& name : names) copy.WriteFile(name, dir.ReadFile(name));
  copy.WriteFile("input.diff", diff);
  EXPECT_EQ(test::RunShell("cd '" + copy.path() +
                           "' && patch -s -p0 --no-backup-if-mismatch < input.diff > log 2>&1"),
            0)
      << copy.ReadFile("log");
}

TEST(SafeOutputTest, ANameCannotForgeAHunk) {
  test::TempDir dir;
  dir.WriteFile("victim.txt", kVictim);
  dir.WriteFile(kForgedName, kSource);
  dir.WriteFile("my prog.pas", kSource);
  test::ProgramResult run = test::RunProgram(dir.path(), {"--diff", "*"});
  EXPECT_EQ(run.status, kExitChanges);
  EXPECT_NE(run.out.find("--- " + QuotedName(kForgedName) + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\n+++ victim"), std::string::npos) << run.out;
  test::TempDir patched;
  PatchCopy(dir, {"victim.txt", kForgedName, "my prog.pas"}, run.out, patched);
  const std::string formatted = test::FormattedText(kSource);
  EXPECT_EQ(patched.ReadFile(kForgedName), formatted);
  EXPECT_EQ(patched.ReadFile("my prog.pas"), formatted);
  EXPECT_EQ(patched.ReadFile("victim.txt"), kVictim);
}

// On the console every name line is one line, and no escape code reaches the terminal.
TEST(SafeOutputTest, NamesOnTheConsoleAreEscaped) {
  test::TempDir dir;
  const std::string escape_name = "\x1b[2J\x1b]0;owned\x07.pas";
  dir.WriteFile(escape_name, kSource);
  dir.WriteFile(kForgedName, kSource);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check", "*"}, std::vector<std::string>{"*"}}) {
    test::ProgramResult run = test::RunProgram(dir.path(), args);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\n" + QuotedName(escape_name) + "\r\n"), std::string::npos);
    EXPECT_NE(run.out.find("\r\n" + QuotedName(kForgedName) + "\r\n"), std::string::npos);
    EXPECT_EQ(run.out.find("\n+++"), std::string::npos) << run.out;
  }
}

// A directory as standard input cannot be read: a read error, not an abort.
TEST(SafeOutputTest, UnreadableStandardInputIsADiskReadError) {
  test::TempDir dir;
  test::ProgramResult run = test::RunProgram(dir.path(), {"--stdin"}, {.stdin_path = "."});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "\r\nDisk read error\r\n");
}

// Output that was lost is a failure, with the message where it can still be written.
TEST(SafeOutputTest, LostOutputIsADiskWriteError) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stderr_path;
    std::string err;  // what standard error shows
  };
  const Case cases[] = {
      {"in place", {"PROG"}, "", "\r\nDisk write error\r\n"},
      {"check", {"--check", "PROG"}, "", "\r\nDisk write error\r\n"},
      {"diff", {"--diff", "PROG"}, "", "\r\nDisk write error\r\n"},
      {"about screen", {"-a"}, "", "\r\nDisk write error\r\n"},
      {"filter", {"--stdin"}, "", "\r\nDisk write error\r\n"},
      {"filter, no place for the message either", {"--stdin"}, "/dev/full", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.WriteFile("PROG.PAS", kSource);
    test::ProgramResult run = test::RunProgram(
        dir.path(), c.args,
        {.input = kSource, .stdout_path = "/dev/full", .stderr_path = c.stderr_path});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, c.err);
  }
}

// A reader that left (--diff | head): the pipe's signal kills no run, the lost output is a
// write error, and no temporary file stays behind.
TEST(SafeOutputTest, AClosedPipeIsADiskWriteError) {
  test::TempDir dir;
  test::TempDir scratch;
  dir.WriteFile("PROG.PAS", kSource);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);  // the reader is gone before the first write
  std::string err_path = scratch.PathOf("err");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    if (::chdir(dir.path().c_str()) == 0)
      ::execl(KORVA_BINARY, KORVA_BINARY, "--diff", "PROG", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  EXPECT_EQ(test::WaitForEnd(pid), kExitFailure);
  EXPECT_EQ(scratch.ReadFile("err"), "\r\nDisk write error\r\n");
  EXPECT_EQ(scratch.List(), std::vector<std::string>{"err"});
  EXPECT_EQ(dir.ReadFile("PROG.PAS"), kSource);
}

}  // namespace
}  // namespace korva
