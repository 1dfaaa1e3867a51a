// Spreading independent pieces of work over the processors.
#pragma once

#include <cstddef>
#include <functional>

namespace korva::test {

// Calls `body(i)` for every i below `count`, on as many threads as there are processors;
// returns when all calls have returned. `body` must be safe to run concurrently.
void ParallelFor(size_t count, const std::function<void(size_t)>& body);

}  // namespace korva::test
