// The token guard's two readings side by side: the canonical comparison that decides and the
// exact lexer that names lines must give the same verdict on every pair of texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

struct Agreement {
  size_t pairs = 0;                        // pairs compared
  size_t refusals = 0;                     // of them, pairs whose programs differ
  std::vector<std::string> disagreements;  // each with the pair it happened on
};

// Compares `before` with `after`, and `after` with mutations of it (a deleted character, an
// inserted blank, a flipped letter case, an added line break, a removed run of white space,
// at `per_kind` places each), by both readings; adds to `*agreement`.
void CheckAgreement(std::string_view name, std::string_view before, std::string_view after,
                    size_t per_kind, Agreement* agreement);

}  // namespace korva::test
