#include "formatter/char_io.h"

#include "common/char_sets.h"
#include "frontend/reporter.h"

namespace korva {

namespace {

// A comment that begins a line goes to the comment column: a "{" piece, a "(*" piece (wrap
// pass), or the "(" that the format pass cuts off a "(*" opening a comment.
bool StartsComment(const FormatState& s) {
  return s.Line.starts_with('{') || s.Line.starts_with("(*") || s.PieceOpensComment;
}

}  // namespace

void WriteLineStart(FormatState& s) {
  s.OutputFile->Write("\r\n");
  bool at_comment_column = s.CommentColumnSet && StartsComment(s);
  s.OutputFile->WriteBlanks(at_comment_column ? s.CommentColumn - 1u : s.Indent);
}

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
