#include "formatter/token_guard.h"

#include "formatter/pascal_lexer.h"

namespace korva {

namespace {

constexpr TokenOptions kFreedoms{
    .fold_concatenation = true, .drop_comment_blanks = true, .keep_spelling = false};

// Reads both texts in step; the first token that differs, or one text ending before the
// other, decides.
TokenVerdict Compare(PascalLexer& before, PascalLexer& after) {
  size_t line = FirstParting(before, after);
  // A failed read ends its text early: the verdict is the failure's.
  if (uint16_t code = before.ReadError() ? before.ReadError() : after.ReadError())
    return {false, line, code};
  return {line == 0, line, 0};
}

}  // namespace

TokenVerdict CompareTokens(std::string_view before, std::string_view after) {
  PascalLexer read_before(before, kFreedoms);
  PascalLexer read_after(after, kFreedoms);
  return Compare(read_before, read_after);
}

TokenVerdict CompareTokens(FileHandle& before, FileHandle& after) {
  // The windows' memory stays from file to file.
  static thread_local std::vector<char> before_buffer;
  static thread_local std::vector<char> after_buffer;
  PascalLexer read_before(before, before_buffer, kFreedoms);
  PascalLexer read_after(after, after_buffer, kFreedoms);
  return Compare(read_before, read_after);
}

}  // namespace korva
