// How many processors this run may use: those of its CPU affinity where the host tells
// (taskset, cgroups' cpusets), else all of the machine's; and how they are shared out
// between the threads of a run, so that a pool of files and the checks of one file beside
// it never ask for more than there are.
#pragma once

namespace korva {

// At least 1; read once per process.
unsigned UsableCores();

// Cores beside the calling thread's, held while it lives: as many of those that no other
// lease holds as are wanted, perhaps none. Every thread that a run starts for work of its own
// holds one (the first thread's core is the run's own).
class CoreLease {
 public:
  explicit CoreLease(unsigned wanted);
  ~CoreLease();
  CoreLease(const CoreLease&) = delete;
  CoreLease& operator=(const CoreLease&) = delete;

  unsigned count() const { return count_; }
  // Gives `n` of the cores back (at most those held), for other leases to take.
  void GiveBack(unsigned n);

 private:
  unsigned count_ = 0;
};

}  // namespace korva
