#include "frontend/console.h"

#include <iostream>

namespace korva {

namespace {
std::ostream* console = &std::cout;
}

void SetConsole(std::ostream& out) {
  console = &out;
}

std::ostream& Console() {
  return *console;
}

void WriteLine(std::string_view text) {
  *console << text << "\r\n";
}

void WriteText(std::string_view text) {
  *console << text;
}

}  // namespace korva
