// How the process's allocator gives memory back to the host.
#pragma once

namespace korva {

// Keeps a few MB of freed memory for the next file instead of handing it back at once: a run
// over many files allocates and frees the same buffers for each, and memory handed back
// comes again as fresh pages, each a fault (30 per file of a tree, two thirds of its
// time on one CPU). Larger blocks still come from the host and go back to it. Call it once,
// before any thread starts.
void ReuseFreedMemory();

}  // namespace korva
