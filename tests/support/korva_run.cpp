/*
 * Runs the program in two ways: in-process over a DiskInterface, with the console caught in a
 * string, and as a child process on POSIX hosts. RunTest::Run goes through RunKorvaOn, which
 * checks and strips the banner, and then looks for a changed current directory and leftover
 * temporary files. A process started by SpawnKorva or SpawnProgram has to be passed to WaitForEnd
 * or WaitForExit, which collect its status and kill it after the time limit. TreeOf lets a test
 * compare a directory before and after a run.
 */
#include "support/korva_run.h"

#include "support/builtin_words.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // the tests that start processes run on POSIX hosts only
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/case_routines.h"
#include "formatter/engine.h"
#include "formatter/pass_run.h"
#include "frontend/korva.h"
#include "words/dictionary.h"

namespace korva::test {

namespace fs = std::filesystem;

namespace {

constexpr size_t kNoticeLimits[] = {32, 26};

// Takes one CR LF line off the front of `text`; fails the test when there is none.
std::string TakeLine(std::string& text) {
  size_t end = text.find("\r\n");
  if (end == std::string::npos) {
    // The failure does not stop the test, so the remaining text is handed out and cleared; later
    // calls then fail on an empty text.
    ADD_FAILURE() << "no CR LF line in: " << text;
    std::string rest = text;
    text.clear();
    return rest;
  }
  std::string line = text.substr(0, end);
  text.erase(0, end + 2);
  return line;
}

std::string BytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool LooksLikeTempFile(const std::string& name) {
  std::string upper = UpperCase(name);
  return upper.size() >= 9 && upper.starts_with("KORVA") && upper.ends_with(".$$$");
}

}  // namespace

RunResult RunKorvaOn(DiskInterface& disk, const std::vector<std::string>& args) {
  std::ostringstream out;
  RunResult result;
  result.status = RunKorva(args, out, disk);
  result.console = out.str();
  std::string rest = result.console;
  EXPECT_EQ(TakeLine(rest), "Korva 1.01");
  for (size_t limit : kNoticeLimits) {
    std::string notice = TakeLine(rest);
    EXPECT_FALSE(notice.empty());
    EXPECT_LE(notice.size(), limit) << notice;
  }
  result.after_banner = rest;
  return result;
}

#ifndef _WIN32
pid_t SpawnKorva(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& out_path) {
  return SpawnProgram(KORVA_BINARY, dir, args, out_path);
}

pid_t SpawnProgram(const std::string& binary, const std::string& dir,
                   const std::vector<std::string>& args, const std::string& out_path,
                   const SpawnExtras& extras) {
  // Everything the child needs is made before the fork: it only calls exec-safe functions.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Opened before chdir, so a relative out_path is taken from the caller's directory, while a
  // relative binary is looked up in dir.
  int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Both descriptors share one file offset, so output and error text follow each other instead of
  // overwriting.
  if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(dir.c_str()) != 0)
    ::_exit(127);
  for (const auto& [name, value] : extras.env) ::setenv(name.c_str(), value.c_str(), 1);
  if (extras.file_size_limit >= 0) {
    // The program itself turns SIGXFSZ into a failed write (EFBIG): it keeps the default.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{static_cast<rlim_t>(extras.file_size_limit),
                 static_cast<rlim_t>(extras.file_size_limit)};
    // Status 126 tells a refused limit from the 127 of the other start failures.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

int WaitForEnd(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  pid_t done;
  // waitpid has no time limit of its own, so it is polled: 0 means still running, and -1 means the
  // wait failed.
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0) {
    // After SIGKILL the blocking wait collects the child, so that no zombie is left.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end within " << seconds << " seconds";
      return -1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done != pid) return -1000;
  // Exit status 3 gives 3; an end by SIGKILL gives -9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int WaitForExit(pid_t pid, double seconds) {
  int status = WaitForEnd(pid, seconds);
  // Signals and the -1000 of a timeout are both negative and become -1.
  return status >= 0 ? status : -1;
}
#endif  // _WIN32

std::string FormattedText(const std::string& text, const FormatOptions& options) {
  return FormatText(text, WithBuiltinWords(options));
}

std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    // Links are asked about first, because is_directory follows a link and would report on its
    // target.
    if (entry.is_symlink())
      tree[name] = "<link>" + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      tree[name] = "<dir>";
    else
      tree[name] = BytesOf(entry.path());
  }
  return tree;
}

std::vector<std::string> TempFilesBelow(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (LooksLikeTempFile(entry.path().filename().string()))
      found.push_back(fs::relative(entry.path(), root).string());
  }
  return found;
}

void RunTest::SetUp() {
  dir_.Enter();
  // Read back after entering, since the system may spell the directory differently from
  // dir_.path(), for instance when a link is on the way.
  start_ = CurrentDir();
}

RunResult RunTest::Run(const std::vector<std::string>& args) {
  // Equal readings give an elapsed time of zero, which is the "0.0" that StatsLine has by default.
  disk().QueueTimes(std::vector<double>(32, 0.0));
  RunResult result = RunKorvaOn(disk(), args);
  EXPECT_EQ(CurrentDir(), start_) << "the start directory is not current again";
  EXPECT_EQ(TempFilesBelow(dir_.path()), std::vector<std::string>{}) << "a temporary file was left";
  return result;
}

std::string CurrentDir() {
  return fs::current_path().string();
}

std::string StatsLine(size_t from, size_t to, const std::string& seconds) {
  return "  (from " + std::to_string(from) + " Bytes to " + std::to_string(to) + " Bytes in " +
         seconds + " seconds)\r\n";
}

}  // namespace korva::test
