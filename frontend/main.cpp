#include <iostream>
#include <string>
#include <vector>

#include "frontend/korva.h"
#include "platform/disk_interface.h"

int main(int argc, char** argv) {
  // The streams are only used through C++, and --stdin reads its text in one piece.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  korva::RealDiskInterface disk;
  return korva::RunKorva(args, std::cin, std::cout, std::cerr, disk);
}
