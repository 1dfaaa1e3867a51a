// Anchors for diffing long texts: the lines that occur once in each text, in an order both
// texts share (the patience method). Between two anchors the texts are diffed on their own,
// so a text whose lines nearly all changed costs little more than one whose lines did not.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace korva::lsp {

// Index pairs (in `a`, in `b`) of lines unique in both texts, increasing in both. The lines
// are given as numbers below `id_count`, equal numbers for equal lines.
std::vector<std::pair<size_t, size_t>> UniqueAnchors(const std::vector<int>& a,
                                                     const std::vector<int>& b, size_t id_count);

}  // namespace korva::lsp
