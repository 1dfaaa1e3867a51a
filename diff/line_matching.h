// The lines two texts have in common, for diffs and minimal edits.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace korva {

// The index pairs (in `a`, in `b`) of the lines of a longest common subsequence, in order.
// Lines compare byte for byte.
std::vector<std::pair<size_t, size_t>> CommonLines(const std::vector<std::string_view>& a,
                                                   const std::vector<std::string_view>& b);

// The same over lines already given as numbers, equal numbers for equal lines.
std::vector<std::pair<size_t, size_t>> CommonLineIds(const std::vector<int>& a,
                                                     const std::vector<int>& b);

}  // namespace korva
