#include <iostream>
#include <string>
#include <vector>

#include "frontend/korva.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return korva::RunKorva(args, std::cout);
}
