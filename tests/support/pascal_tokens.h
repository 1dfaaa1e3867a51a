// Token differences for test messages, over the product's own lexer.
#pragma once

#include <string>
#include <string_view>

#include "formatter/pascal_lexer.h"

namespace korva::test {

// "" when both texts have the same tokens; otherwise the first token where they differ, with
// its line and the tokens around it on both sides.
std::string FirstTokenDifference(std::string_view expected, std::string_view actual,
                                 const TokenOptions& options = {});

}  // namespace korva::test
