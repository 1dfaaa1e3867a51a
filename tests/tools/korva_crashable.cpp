// The program as the tests can stop it dead: every disk operation goes through a recording
// disk, which ends the process with SIGKILL right after the operation numbered
// KORVA_KILL_AFTER (from 1), and writes the operations of a whole run to KORVA_OP_LOG.
// Built for the tests only; the installed program has no such hook.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "frontend/korva.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  korva::test::FaultyDisk disk;
  if (const char* kill_after = std::getenv("KORVA_KILL_AFTER"))
    disk.KillAfter(std::strtoul(kill_after, nullptr, 10));
  int status = korva::RunKorva(args, std::cin, std::cout, std::cerr, disk);
  if (const char* log = std::getenv("KORVA_OP_LOG")) {
    std::ofstream out(log);
    for (const korva::test::DiskCall& call : disk.calls())
      out << static_cast<int>(call.op) << ' ' << call.name << ' ' << call.to << '\n';
  }
  return status;
}
