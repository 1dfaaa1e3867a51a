#include "platform/cpu_cores.h"

#include <algorithm>
#include <atomic>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace korva {

namespace {

unsigned AskHost() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

// The cores that leases hold now.
std::atomic<unsigned> leased{0};

}  // namespace

unsigned UsableCores() {
  static const unsigned cores = AskHost();
  return cores;
}

CoreLease::CoreLease(unsigned wanted) {
  unsigned held = leased.load();
  for (;;) {
    unsigned idle = UsableCores() - 1 > held ? UsableCores() - 1 - held : 0;
    unsigned take = std::min(wanted, idle);
    if (take == 0 || leased.compare_exchange_weak(held, held + take)) {
      count_ = take;
      return;
    }
  }
}

CoreLease::~CoreLease() {
  leased -= count_;
}

}  // namespace korva
