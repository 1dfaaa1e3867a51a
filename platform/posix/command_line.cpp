#include "platform/command_line.h"

namespace korva {

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// POSIX streams carry bytes as they are.
void UseBinaryStandardStreams() {}

}  // namespace korva
