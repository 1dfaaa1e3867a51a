/*
 * Starts the program with its streams on files, waits for its end and reads back what it wrote.
 * With files rather than pipes, a large output cannot block the child while the parent waits.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/golden.h"
#include "support/korva_run.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace {

// In the child: `path` opened with `flags` as descriptor `fd`, or the child ends.
void Redirect(const std::string& path, int flags, int fd) {
  int opened = ::open(path.c_str(), flags, 0644);
  // _exit leaves at once, without running the exit handlers or flushing the stream buffers copied
  // from the test process.
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
  ::close(opened);
}

std::string Either(const std::string& given, const std::string& fallback) {
  return given.empty() ? fallback : given;
}

}  // namespace

ProgramResult RunProgram(const std::string& dir, const std::vector<std::string>& args,
                         const ProgramIo& io) {
  TempDir streams;
  streams.WriteFile("in", io.input);
  const std::string in = Either(io.stdin_path, streams.PathOf("in"));
  const std::string out = Either(io.stdout_path, streams.PathOf("out"));
  const std::string err = Either(io.stderr_path, streams.PathOf("err"));
  pid_t pid = ::fork();
  if (pid == 0) {
    // Done before the redirections, so a relative stream path such as "." is taken from dir.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    Redirect(in, O_RDONLY, 0);
    Redirect(out, O_WRONLY | O_CREAT | O_TRUNC, 1);
    Redirect(err, O_WRONLY | O_CREAT | O_TRUNC, 2);
    std::vector<char*> argv{const_cast<char*>(KORVA_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(KORVA_BINARY, argv.data());
    ::_exit(127);
  }
  ProgramResult result;
  result.status = WaitForExit(pid);
  // A path given by the caller is not read: /dev/full, for one, would supply zero bytes without
  // end.
  if (io.stdout_path.empty()) result.out = ReadBytes(out);
  if (io.stderr_path.empty()) result.err = ReadBytes(err);
  return result;
}

}  // namespace korva::test
