// The first runs of a text with their checks beside them: each pass of the first run and
// of the run that confirms it, the comparison of their outputs and the token guard work on
// threads of their own, each reading its predecessor's output as it grows (through bounded
// buffers between the passes of a run; the runs' outputs are kept whole, as the steps in
// turn keep them, the last one's only from where it parts from its predecessor's).
// Every check is a function of the texts alone, so its answer is the one it gives when the
// steps run one after the other; the caller uses an answer only where it is about exactly
// the text the step in turn would see.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format_state.h"
#include "platform/cpu_cores.h"

namespace korva {

// Texts from this size on get their checks beside the first run; below it, starting the
// threads costs more than they save.
inline constexpr size_t kChecksBesideFrom = 128 * 1024;

// The cores the checks of one text may take beside the thread of its first run.
inline constexpr unsigned kCoresBeside = 2;

// True when a text of `bytes` gets its checks beside the first run: a large text, with
// `spare` holding at least one core (on one core, or with every core busy with other files,
// the steps keep their order).
bool ChecksFitBeside(size_t bytes, const CoreLease& spare);
#ifdef KORVA_TEST_HOOKS
// For tests: texts from `bytes` on get their checks beside the first run, on any number of
// cores (SIZE_MAX: none does); Reset gives back the rule above.
void SetChecksBesideFromForTesting(size_t bytes);
void ResetChecksBesideForTesting();
#endif

// The runs that go beside each other: the first and the one that confirms it. A third
// beside them (for a text that the second run still moves) would hold one more text whole
// in memory, where the steps in turn hold it only when it differs.
inline constexpr size_t kRunsBeside = 2;

// One run of all passes, with its checks.
struct RunBeside {
  // Its output; the last run's only when it parts from its predecessor's.
  std::string text;
  // It gave its predecessor's output back (not set for the first run: its predecessor is
  // the program itself).
  bool gives_back = false;
  // With the guard, and for every run but the last: its output holds the program's tokens.
  bool same_program = false;
};

struct ChecksBeside {
  // False when a thread could not start or a step ran out of memory: the runs mean
  // nothing, and the steps are taken in turn instead.
  bool ran = false;
  std::vector<RunBeside> runs;  // the first run first
};

// Runs all passes `count` times (2 or more), each run over its predecessor's output, the
// first over `program`, all beside each other; beside them, each run's output is compared
// with its predecessor's and (with `guard`) the token guard compares `program` with it.
// When the first run gives `program` back, the others get no work and their answers mean
// nothing.
ChecksBeside RunsWithChecksBeside(std::string_view program, const FormatOptions& options,
                                  size_t count, bool guard);

}  // namespace korva
