// How many processors this run may use: those of its CPU affinity where the host tells
// (taskset, cgroups' cpusets), else all of the machine's.
#pragma once

namespace korva {

// At least 1.
unsigned UsableCores();

}  // namespace korva
