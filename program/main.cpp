#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "frontend/korva.h"
#include "frontend/long_options.h"
#include "frontend/reporter.h"
#include "platform/command_line.h"
#include "platform/disk_interface.h"
#include "platform/memory_reuse.h"
#include "server/language_server.h"

int main(int argc, char** argv) {
  korva::ReuseFreedMemory();
  korva::UseBinaryStandardStreams();
  // The streams are only used through C++, and --stdin reads its text in one piece.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args = korva::CommandLineWords(argc, argv);
  korva::RealDiskInterface disk;
  // The server owns both streams; any word with it but --mode is a bad option of the driver.
  // It writes no files, so it needs no clean-up on signals.
  if (std::optional<korva::Dialect> mode = korva::LanguageServerMode(args)) {
    std::cin.tie(nullptr);
    return korva::lsp::RunLanguageServer(std::cin, std::cout, disk, korva::lsp::kMaxMessageBytes,
                                         *mode);
  }
  // An interrupted run leaves no temporary file; a filter's standard output carries the text
  // alone, so its message goes where its other messages go.
  bool filter = std::find(args.begin(), args.end(), "--stdin") != args.end();
  disk.EraseTemporariesOnSignals("\r\nInterrupted\r\n", filter ? STDERR_FILENO : STDOUT_FILENO,
                                 korva::kExitFailure);
  return korva::RunKorva(args, std::cin, std::cout, std::cerr, disk);
}
