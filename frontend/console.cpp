#include "frontend/console.h"

#include <iostream>

namespace korva {

namespace {
// Each thread's own: a file formatted beside others writes its lines to its own buffer.
thread_local std::ostream* console = &std::cout;
}  // namespace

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
