// The token guard: before a formatted text is written anywhere, its program must be the
// input's. It allows exactly the formatter's freedoms: white space (inside an ASM block only
// blanks, and a line break before its END), the letter case of words, white space inside
// comments, and a literal cut into a concatenation.
//
// It is a lexer of its own, sharing no lexical decision with the passes, so that a misreading
// made by a pass is never made again here. Each text becomes one canonical byte string (its
// tokens in the form that compares), and the two strings compare as bytes, a block at a time;
// only when they differ does PascalLexer, which counts lines, read both again to name the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

struct TokenVerdict {
  bool same = true;
  size_t line = 0;        // when not `same`: the line of `before` where the tokens part
  uint16_t io_error = 0;  // the DOS code of a failed read; `same` is then false
  // When not `same`: the line of the first literal of `before`, up to where the tokens part,
  // that its line ends before its closing quote (the formatter lets it run on), or 0.
  size_t open_literal_line = 0;
};

// Compares the tokens of the two texts, each up to its first Ctrl-Z.
TokenVerdict CompareTokens(std::string_view before, std::string_view after);

// Opens a text from its start, each time it is called; null after a failure, whose code the
// opener's disk keeps pending.
using TextOpener = std::function<std::unique_ptr<FileHandle>()>;

// The same over what the openers' handles read, a block at a time: memory stays flat. A
// difference opens both texts once more, to name its line. `open_failed` gives the code of
// an opening that returned null.
TokenVerdict CompareTokens(const TextOpener& before, const TextOpener& after,
                           const std::function<uint16_t()>& open_failed);

// The same over what the two handles read (the texts are held whole, so that a difference
// can be read again).
TokenVerdict CompareTokens(FileHandle& before, FileHandle& after);

// The canonical comparison alone: true when the two texts hold the same program. Agrees with
// PascalLexer's reading; the guard's tests hold them side by side.
bool SamePrograms(std::string_view before, std::string_view after);

}  // namespace korva
