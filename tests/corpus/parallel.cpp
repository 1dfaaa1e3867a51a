/*
 * Hands out indices from one shared atomic counter; the calling thread works beside the pool, and
 * whoever finishes a piece early simply takes the next one.
 */
#include "corpus/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace korva::test {

void ParallelFor(size_t count, const std::function<void(size_t)>& body) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < count;) body(i);
  };
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, count);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace korva::test
