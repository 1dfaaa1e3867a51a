// Many files on a pool of threads, each file's console lines where a run that takes the
// files one after another puts them: every file's work goes beside the others', but what
// the user sees (its lines, its installation) takes its turn in the order of the list, so a
// run that ends at one file has installed nothing of the files after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/cpu_cores.h"

namespace korva {

// Threads of a pool at most: the run's registry of temporary files has room for a few
// files of each.
inline constexpr unsigned kMaxPoolThreads = 16;

inline constexpr size_t kNoJob = std::numeric_limits<size_t>::max();

// One file's work, in two steps.
struct PoolJob {
  // Runs beside the work of other files, its console lines held back until its turn; it
  // must change nothing that a user sees.
  std::function<void()> prepare;
  // Runs in turn, once every job before it is done, writing on the console itself.
  std::function<void()> finish;
  // A job that must be done before this one prepares (kNoJob: none).
  size_t after = kNoJob;
};

// Makes job `i`, on the calling thread and in the list's order; the console lines it writes
// come first of the job's. It may end the run (Report): the run then ends in the job's turn.
using JobMaker = std::function<PoolJob(size_t i)>;

// The bytes of text that the open jobs may hold together (one job may hold more, alone):
// each holds its text and the runs' results until its turn.
inline constexpr int64_t kPoolTextBytes = int64_t{64} << 20;

// Runs jobs 0 to `count` - 1 on `threads` threads (at least 2), the calling thread making
// them; `size_of(i)` is the size of job i's text. A step that ends the run (ProgramEnd) ends
// it here, in its turn, after every job before it is done: the jobs after it are dropped
// unfinished. Each thread's error codes are its own; FailureGoneOn of every finished job is
// set on the calling thread. Each thread that finds no job left to take gives one core of
// `cores` back (none: the pool holds none), so that the checks of the last files may run
// beside them.
void RunPool(size_t count, unsigned threads, const JobMaker& make,
             const std::function<int64_t(size_t)>& size_of, CoreLease* cores = nullptr);

}  // namespace korva
