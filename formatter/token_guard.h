// The token guard: before a formatted text is written anywhere, its program must be the
// input's. Both texts are read by PascalLexer, which ignores exactly the formatter's
// freedoms: white space (inside an ASM block only blanks, and a line break before its END),
// the letter case of words, white space inside comments, and a literal cut into a
// concatenation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

struct TokenVerdict {
  bool same = true;
  size_t line = 0;        // when not `same`: the line of `before` where the tokens part
  uint16_t io_error = 0;  // the DOS code of a failed read; `same` is then false
};

// Compares the tokens of the two texts, each up to its first Ctrl-Z.
TokenVerdict CompareTokens(std::string_view before, std::string_view after);

// The same over what the two handles read, a block at a time.
TokenVerdict CompareTokens(FileHandle& before, FileHandle& after);

}  // namespace korva
