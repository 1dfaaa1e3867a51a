// The lines two texts have in common, for diffs and minimal edits.
//
// Contract, at every size: the pairs (i, j) strictly increase in both i and j, and
// a[i] == b[j] for each. Lines that occur once in each text anchor the matching (patience
// diff); between anchors, and in texts without any, a minimal diff is searched (Myers), and
// where that grows too costly the search settles for fewer common lines (larger hunks),
// never for a wrong pair. Time stays near linear in the lines for real texts.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva {

// The index pairs (in `a`, in `b`) of common lines, in order. Lines compare byte for byte.
std::vector<std::pair<size_t, size_t>> CommonLines(const std::vector<std::string_view>& a,
                                                   const std::vector<std::string_view>& b);

// The same over lines given as numbers, equal numbers for equal lines (any int values).
std::vector<std::pair<size_t, size_t>> CommonLineIds(const std::vector<int>& a,
                                                     const std::vector<int>& b);

// Each line of `lines` (anything with size() and operator[]) as a number, equal numbers for
// equal lines: `numbers` holds the lines seen so far, so that two texts numbered with one map
// share their numbers and matching compares numbers, not texts.
template <typename Lines, typename Line, typename Number>
std::vector<Number> NumberLines(const Lines& lines, std::unordered_map<Line, Number>& numbers) {
  std::vector<Number> out;
  out.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    out.push_back(numbers.try_emplace(lines[i], static_cast<Number>(numbers.size())).first->second);
  return out;
}

// True when `common` keeps the contract above for `a` and `b`.
bool ValidCommonLines(const std::vector<int>& a, const std::vector<int>& b,
                      const std::vector<std::pair<size_t, size_t>>& common);

}  // namespace korva
