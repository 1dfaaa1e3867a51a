#include "server/line_anchors.h"

#include <algorithm>
#include <cstdint>

namespace korva::lsp {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The pairs whose lines are unique in both texts, in the order of `a`.
std::vector<std::pair<size_t, size_t>> UniquePairs(const std::vector<int>& a,
                                                   const std::vector<int>& b, size_t id_count) {
  std::vector<uint32_t> count_a(id_count), count_b(id_count);
  std::vector<size_t> at_b(id_count);
  for (int id : a) ++count_a[id];
  for (size_t j = 0; j < b.size(); ++j) {
    ++count_b[b[j]];
    at_b[b[j]] = j;
  }
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < a.size(); ++i)
    if (count_a[a[i]] == 1 && count_b[a[i]] == 1) pairs.emplace_back(i, at_b[a[i]]);
  return pairs;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> UniqueAnchors(const std::vector<int>& a,
                                                     const std::vector<int>& b, size_t id_count) {
  std::vector<std::pair<size_t, size_t>> pairs = UniquePairs(a, b, id_count);
  // The longest run increasing in `b` too (patience sorting): tails[k] ends the best run of
  // length k + 1, back[p] is the pair before p in its run.
  std::vector<size_t> tails, back(pairs.size(), kNone);
  for (size_t p = 0; p < pairs.size(); ++p) {
    auto place = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                  [&](size_t t, size_t j) { return pairs[t].second < j; });
    if (place != tails.begin()) back[p] = *(place - 1);
    if (place == tails.end()) {
      tails.push_back(p);
    } else {
      *place = p;
    }
  }
  std::vector<std::pair<size_t, size_t>> anchors;
  for (size_t p = tails.empty() ? kNone : tails.back(); p != kNone; p = back[p])
    anchors.push_back(pairs[p]);
  std::reverse(anchors.begin(), anchors.end());
  return anchors;
}

}  // namespace korva::lsp
