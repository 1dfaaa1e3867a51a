#include "diff/line_matching.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace korva {

namespace {

using Pairs = std::vector<std::pair<size_t, size_t>>;
using Index = int64_t;

// The places in `ids` of the lines that also occur on the other side: only those can be
// common. Leaving the others out keeps the result and spares the search the re-indented
// lines, which are most of what formatting changes.
std::vector<size_t> Matchable(const std::vector<uint32_t>& ids, const std::vector<bool>& other) {
  std::vector<size_t> places;
  for (size_t i = 0; i < ids.size(); ++i)
    if (other[ids[i]]) places.push_back(i);
  return places;
}

std::vector<bool> Present(const std::vector<uint32_t>& ids, size_t id_count) {
  std::vector<bool> present(id_count);
  for (uint32_t id : ids) present[id] = true;
  return present;
}

// The lines that occur once on each side, in the longest order both sides share (patience
// sorting). They split the texts into stretches that are matched on their own.
Pairs UniqueAnchors(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                    size_t id_count) {
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  std::vector<uint32_t> count_a(id_count), count_b(id_count);
  std::vector<size_t> at_b(id_count);
  for (uint32_t id : a) ++count_a[id];
  for (size_t j = 0; j < b.size(); ++j) {
    ++count_b[b[j]];
    at_b[b[j]] = j;
  }
  Pairs pairs;
  for (size_t i = 0; i < a.size(); ++i)
    if (count_a[a[i]] == 1 && count_b[a[i]] == 1) pairs.emplace_back(i, at_b[a[i]]);
  // tails[k] ends the best run of length k + 1; back[p] is the pair before p in its run.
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
  Pairs anchors;
  for (size_t p = tails.empty() ? kNone : tails.back(); p != kNone; p = back[p])
    anchors.push_back(pairs[p]);
  std::reverse(anchors.begin(), anchors.end());
  return anchors;
}

// Myers' O(ND) search for the middle snake, in linear space. A stretch whose edit distance
// passes `too_expensive` steps is split at the furthest-reaching diagonal found so far
// instead: the result holds fewer common lines there, each still a true pair.
class MiddleSnakeSearch {
 public:
  MiddleSnakeSearch(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y)
      : x_(x),
        y_(y),
        offset_(static_cast<Index>(y.size()) + 1),
        forward_(x.size() + y.size() + 3),
        backward_(x.size() + y.size() + 3) {}

  // Appends the common pairs of x[x0, x1) and y[y0, y1) to `out`, in order.
  void Match(Index x0, Index x1, Index y0, Index y1, Pairs& out) {
    struct Task {
      Index x0, x1, y0, y1;
      bool tail;  // emit the equal lines x[x0, x1) = y[y0, y1) as pairs
    };
    std::vector<Task> tasks{{x0, x1, y0, y1, false}};
    while (!tasks.empty()) {
      Task task = tasks.back();
      tasks.pop_back();
      if (task.tail) {
        for (Index k = 0; task.x0 + k < task.x1; ++k) out.emplace_back(task.x0 + k, task.y0 + k);
        continue;
      }
      auto [a0, a1, b0, b1, tail] = task;
      for (; a0 < a1 && b0 < b1 && x_[a0] == y_[b0]; ++a0, ++b0) out.emplace_back(a0, b0);
      Index suffix = 0;
      while (a1 - suffix > a0 && b1 - suffix > b0 && x_[a1 - suffix - 1] == y_[b1 - suffix - 1])
        ++suffix;
      if (suffix > 0) tasks.push_back({a1 - suffix, a1, b1 - suffix, b1, true});
      a1 -= suffix;
      b1 -= suffix;
      if (a0 == a1 || b0 == b1) continue;
      auto [xm, ym] = Split(a0, a1, b0, b1);
      // A split at a corner would not shrink the stretch: it stays one change.
      if ((xm == a0 && ym == b0) || (xm == a1 && ym == b1)) continue;
      tasks.push_back({xm, a1, ym, b1, false});
      tasks.push_back({a0, xm, b0, ym, false});
    }
  }

 private:
  Index& F(Index diagonal) { return forward_[static_cast<size_t>(diagonal + offset_)]; }
  Index& B(Index diagonal) { return backward_[static_cast<size_t>(diagonal + offset_)]; }

  // About the square root of the stretch's size, at least 1024: the minimal diff of any
  // stretch that differs in fewer steps is found exactly.
  static Index TooExpensive(Index x0, Index x1, Index y0, Index y1) {
    Index limit = 1;
    for (Index diagonals = x1 - x0 + y1 - y0 + 3; diagonals != 0; diagonals >>= 2) limit <<= 1;
    return std::max<Index>(1024, limit);
  }

  // A point on a path of fewest edits from (x0, y0) to (x1, y1), or near one when that path
  // is too costly to find; the stretch is split there.
  std::pair<Index, Index> Split(Index x0, Index x1, Index y0, Index y1) {
    const Index dmin = x0 - y1, dmax = x1 - y0;
    const Index fmid = x0 - y0, bmid = x1 - y1;
    Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    const bool odd = ((fmid - bmid) & 1) != 0;
    const Index limit = TooExpensive(x0, x1, y0, y1);
    F(fmid) = x0;
    B(bmid) = x1;
    for (Index cost = 1;; ++cost) {
      if (fmin > dmin) {
        F(--fmin - 1) = -1;
      } else {
        ++fmin;
      }
      if (fmax < dmax) {
        F(++fmax + 1) = -1;
      } else {
        --fmax;
      }
      for (Index d = fmax; d >= fmin; d -= 2) {
        Index low = F(d - 1), high = F(d + 1);
        Index x = low >= high ? low + 1 : high;
        Index y = x - d;
        while (x < x1 && y < y1 && x_[x] == y_[y]) ++x, ++y;
        F(d) = x;
        if (odd && bmin <= d && d <= bmax && B(d) <= x) return {x, y};
      }
      if (bmin > dmin) {
        B(--bmin - 1) = std::numeric_limits<Index>::max();
      } else {
        ++bmin;
      }
      if (bmax < dmax) {
        B(++bmax + 1) = std::numeric_limits<Index>::max();
      } else {
        --bmax;
      }
      for (Index d = bmax; d >= bmin; d -= 2) {
        Index low = B(d - 1), high = B(d + 1);
        Index x = low < high ? low : high - 1;
        Index y = x - d;
        while (x > x0 && y > y0 && x_[x - 1] == y_[y - 1]) --x, --y;
        B(d) = x;
        if (!odd && fmin <= d && d <= fmax && x <= F(d)) return {x, y};
      }
      if (cost >= limit) return Furthest(x0, x1, y0, y1, fmin, fmax, bmin, bmax);
    }
  }

  // The end of the forward or backward paths that got furthest.
  std::pair<Index, Index> Furthest(Index x0, Index x1, Index y0, Index y1, Index fmin, Index fmax,
                                   Index bmin, Index bmax) {
    Index forward_best = -1, forward_x = x0;
    for (Index d = fmax; d >= fmin; d -= 2) {
      Index x = std::min(F(d), x1), y = x - d;
      if (y1 < y) x = y1 + d, y = y1;
      if (forward_best < x + y) forward_best = x + y, forward_x = x;
    }
    Index backward_best = std::numeric_limits<Index>::max(), backward_x = x1;
    for (Index d = bmax; d >= bmin; d -= 2) {
      Index x = std::max(x0, B(d)), y = x - d;
      if (y < y0) x = y0 + d, y = y0;
      if (x + y < backward_best) backward_best = x + y, backward_x = x;
    }
    if ((x1 + y1) - backward_best < forward_best - (x0 + y0))
      return {forward_x, forward_best - forward_x};
    return {backward_x, backward_best - backward_x};
  }

  const std::vector<uint32_t>& x_;
  const std::vector<uint32_t>& y_;
  Index offset_;
  std::vector<Index> forward_, backward_;  // furthest x on each diagonal x - y
};

// The common pairs of the matchable lines: unique lines anchor, the stretches between them
// go to the search.
Pairs MatchDense(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y, size_t id_count) {
  Pairs common;
  MiddleSnakeSearch search(x, y);
  Index x_at = 0, y_at = 0;
  Pairs anchors = UniqueAnchors(x, y, id_count);
  anchors.emplace_back(x.size(), y.size());
  for (auto [x_anchor, y_anchor] : anchors) {
    auto xa = static_cast<Index>(x_anchor), ya = static_cast<Index>(y_anchor);
    search.Match(x_at, xa, y_at, ya, common);
    if (x_anchor < x.size()) common.emplace_back(x_anchor, y_anchor);
    x_at = xa + 1;
    y_at = ya + 1;
  }
  return common;
}

// The ids themselves when they are already small numbers (as callers number lines), else
// renumbered; `id_count` bounds them.
void Numbered(const std::vector<int>& a, const std::vector<int>& b, std::vector<uint32_t>& dense_a,
              std::vector<uint32_t>& dense_b, size_t& id_count) {
  size_t limit = a.size() + b.size();
  auto small = [limit](int id) { return id >= 0 && static_cast<size_t>(id) < limit; };
  if (std::all_of(a.begin(), a.end(), small) && std::all_of(b.begin(), b.end(), small)) {
    dense_a.assign(a.begin(), a.end());
    dense_b.assign(b.begin(), b.end());
    id_count = limit;
    return;
  }
  std::unordered_map<int, uint32_t> numbers;
  dense_a = NumberLines(a, numbers);
  dense_b = NumberLines(b, numbers);
  id_count = numbers.size();
}

}  // namespace

bool ValidCommonLines(const std::vector<int>& a, const std::vector<int>& b, const Pairs& common) {
  for (size_t k = 0; k < common.size(); ++k) {
    auto [i, j] = common[k];
    if (i >= a.size() || j >= b.size() || a[i] != b[j]) return false;
    if (k > 0 && (i <= common[k - 1].first || j <= common[k - 1].second)) return false;
  }
  return true;
}

Pairs CommonLineIds(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<uint32_t> dense_a, dense_b;
  size_t id_count = 0;
  Numbered(a, b, dense_a, dense_b, id_count);
  std::vector<size_t> in_a = Matchable(dense_a, Present(dense_b, id_count));
  std::vector<size_t> in_b = Matchable(dense_b, Present(dense_a, id_count));
  std::vector<uint32_t> x, y;
  for (size_t i : in_a) x.push_back(dense_a[i]);
  for (size_t j : in_b) y.push_back(dense_b[j]);
  dense_a = {};
  dense_b = {};
  Pairs common = MatchDense(x, y, id_count);
  for (auto& [i, j] : common) i = in_a[i], j = in_b[j];
  // The search keeps the contract by construction; a fault there must cost a larger hunk,
  // never a wrong one.
  if (!ValidCommonLines(a, b, common)) common.clear();
  return common;
}

Pairs CommonLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::unordered_map<std::string_view, int> ids;
  std::vector<int> a_ids = NumberLines(a, ids);
  std::vector<int> b_ids = NumberLines(b, ids);
  return CommonLineIds(a_ids, b_ids);
}

}  // namespace korva
