#include "diff/line_matching.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <unordered_map>

namespace korva {

namespace {

// Each distinct line as a number, so that the library compares numbers, not texts.
std::vector<int> LineIds(const std::vector<std::string_view>& lines,
                         std::unordered_map<std::string_view, int>& ids) {
  std::vector<int> numbers;
  for (std::string_view line : lines)
    numbers.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
  return numbers;
}

// The places in `ids` of the lines that also occur in `other`: only those can be common.
// Leaving the others out keeps the result and spares the quadratic worst case, as when only
// the line ends change.
std::vector<size_t> Matchable(const std::vector<int>& ids, const std::vector<int>& other) {
  // A sorted copy: cheaper than a hash set for the many short stretches of an editor's edits.
  std::vector<int> present(other);
  std::sort(present.begin(), present.end());
  std::vector<size_t> places;
  for (size_t i = 0; i < ids.size(); ++i)
    if (std::binary_search(present.begin(), present.end(), ids[i])) places.push_back(i);
  return places;
}

std::vector<int> At(const std::vector<int>& ids, const std::vector<size_t>& places) {
  std::vector<int> picked;
  for (size_t place : places) picked.push_back(ids[place]);
  return picked;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> CommonLineIds(const std::vector<int>& a,
                                                     const std::vector<int>& b) {
  std::vector<size_t> in_a = Matchable(a, b), in_b = Matchable(b, a);
  std::vector<std::pair<size_t, size_t>> common;
  if (in_a.empty() || in_b.empty()) return common;
  dtl::Diff<int, std::vector<int>> diff(At(a, in_a), At(b, in_b));
  diff.compose();
  for (const auto& [id, info] : diff.getSes().getSequence())
    if (info.type == dtl::SES_COMMON)
      common.emplace_back(in_a[info.beforeIdx - 1], in_b[info.afterIdx - 1]);
  return common;
}

std::vector<std::pair<size_t, size_t>> CommonLines(const std::vector<std::string_view>& a,
                                                   const std::vector<std::string_view>& b) {
  std::unordered_map<std::string_view, int> ids;
  return CommonLineIds(LineIds(a, ids), LineIds(b, ids));
}

}  // namespace korva
