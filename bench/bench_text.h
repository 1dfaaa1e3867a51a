// The text the benchmark formats: real code, the same on every run.
#pragma once

#include <cstddef>
#include <string>

namespace korva {

// Whole corpus files, in path order, until at least `bytes` are together; the bundled sample
// repeated when the corpus is not installed.
std::string BenchText(size_t bytes);

}  // namespace korva
