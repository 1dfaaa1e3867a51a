// The text the benchmark formats: real code, the same on every run.
#pragma once

#include <cstddef>
#include <string>

namespace korva {

// Corpus files, in path order, until at least `bytes` are together, each up to its closing
// END (joined by ";" so that the passes read them all); the bundled sample repeated when the
// corpus is not installed.
std::string BenchText(size_t bytes);

}  // namespace korva
