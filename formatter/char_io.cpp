#include "formatter/char_io.h"

#include <array>
#include <string_view>

#include "common/char_sets.h"
#include "common/small_copy.h"

namespace korva {

namespace {

// A comment that begins a line goes to the comment column: a "{" piece, a "(*" piece (wrap
// pass), or the "(" that the format pass cuts off a "(*" opening a comment.
bool StartsComment(const FormatState& s) {
  return s.Line.starts_with('{') || s.Line.starts_with("(*") || s.PieceOpensComment;
}

}  // namespace

// CR LF and as many blanks as any indentation or comment column needs, so that the start
// of a line is one write, and the slack for writing it in whole blocks.
constexpr size_t kLongestLineStart = 2 + 255;
constexpr auto kLineStart = [] {
  std::array<char, kLongestLineStart + kCopySlack> text{};
  text.fill(kBlank);
  text[0] = kCr;
  text[1] = kLf;
  return text;
}();

void WriteLineStart(FormatState& s) {
  bool at_comment_column = s.CommentColumnSet && StartsComment(s);
  size_t blanks = at_comment_column ? s.CommentColumn - 1u : s.Indent;
  if (blanks + 2 > kLongestLineStart) {
    s.OutputFile->Write("\r\n");
    s.OutputFile->WriteBlanks(blanks);
    return;
  }
  s.OutputFile->WritePadded(std::string_view(kLineStart.data(), 2 + blanks));
}

#ifdef KORVA_TEST_HOOKS
PassDamage TestPassDamage;

void DamagePiece(FormatState& s) {
  size_t at = std::string_view(s.Line).find(TestPassDamage.drop);
  if (at == std::string_view::npos || TestPassDamage.times <= 0) return;
  std::string_view line = s.Line;
  std::string kept = std::string(line.substr(0, at)) + std::string(line.substr(at + 1));
  s.Line.assign(kept);
  if (--TestPassDamage.times == 0) TestPassDamage = PassDamage{};
}
#endif

void EmitLoneCharacter(FormatState& s) {
  if (s.Ch == kEndOfFile) return;  // an empty text
  s.Line.clear();
  s.NewLine = false;
  EmitPiece(s);
}

bool CheckIo(FormatState& s) {
  s.IoError = s.Disk->IoResult();
  return s.IoError != 0;
}

}  // namespace korva
