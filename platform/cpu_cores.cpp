/*
 * Counts the usable processors once and shares them out through one process-wide atomic counter. A
 * lease adds its cores to it on construction and subtracts those it still has on destruction. No
 * lease waits for cores to come free.
 */
#include "platform/cpu_cores.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>

#include <bit>
#endif

namespace korva {

namespace {

unsigned AskHost() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#elif defined(_WIN32)
  // The process's affinity (start /affinity), within its processor group.
  DWORD_PTR mine = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &mine, &system) && mine != 0)
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(mine)));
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
    // With 8 cores and 5 held, 2 are idle; comparing before subtracting keeps the unsigned result
    // from wrapping.
    unsigned idle = UsableCores() - 1 > held ? UsableCores() - 1 - held : 0;
    unsigned take = std::min(wanted, idle);
    // A failed exchange reloads held, so the next turn works out idle afresh.
    if (take == 0 || leased.compare_exchange_weak(held, held + take)) {
      count_ = take;
      return;
    }
  }
}

CoreLease::~CoreLease() {
  leased -= count_;
}

void CoreLease::GiveBack(unsigned n) {
  n = std::min(n, count_);
  count_ -= n;
  leased -= n;
}

}  // namespace korva
