/*
 * Starts a program with both its output streams on one pipe, reads that pipe to its end, and only
 * then waits for the exit status. Waiting first could hang, because a child blocks once the pipe
 * is full. The parent must close its own write end before reading, or the end would never come.
 */
#include "corpus/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace korva::test {

namespace {

constexpr int kCannotStart = 127;
constexpr int kSignalBase = 128;

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  return text;
}

// Folds both ways of ending into one number: exit status 2 stays 2, while death by signal 9 gives
// 128 + 9 = 137.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return kSignalBase + WTERMSIG(wait_status);
  return -1;
}

// Spawning shares the parent's memory until the exec, so a test that holds the whole corpus
// still starts programs cheaply, from many threads at once.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, int out_fd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDERR_FILENO);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir) {
  ProcessResult result;
  int fds[2];
  // Close-on-exec keeps these descriptors out of children that other threads start meanwhile; an
  // inherited write end would hold back the end of the output. The copies dup2 makes for the child
  // do not carry the flag.
  if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = Spawn(argv, dir, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    result.status = kCannotStart;
    return result;
  }
  result.output = ReadAll(fds[0]);
  ::close(fds[0]);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.status = StatusOf(wait_status);
  return result;
}

}  // namespace korva::test
