// The character reader and piece writer that every pass uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/char_columns.h"
#include "formatter/format_state.h"

namespace korva {

// How many bytes of `text` continue a character (10xxxxxx: the top bit set, the next one
// clear), eight at a time: comments and literals are long runs.
inline size_t ContinuationBytes(std::string_view text) {
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  size_t count = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t x;
    std::memcpy(&x, text.data() + at, 8);
    // One bit per continuation byte, moved to the bottom of its byte; the product sums them.
    count += (((x & ~(x << 1) & kTopBits) >> 7) * kOnes) >> 56;
  }
  for (; at < text.size(); ++at) count += IsUtf8Continuation(text[at]);
  return count;
}

// The columns that `text` takes on its line: one per byte, or one per character when the
// text counts characters (a byte that continues a character takes none).
inline size_t ColumnsOf(const FormatState& s, std::string_view text) {
  if (!s.CountCharacters) return text.size();
  return text.size() - ContinuationBytes(text);
}

// Moves the pending result into IoError; true when it is a failure.
bool CheckIo(FormatState& s);

// Reads the next character into Ch (26 once nothing is left) and counts its column: one,
// or none for a byte that continues a character, by a look-up without a branch.
inline void NextChar(FormatState& s) {
  s.Ch = s.InputFile->ReadChar();
  s.Column += s.ByteColumns[static_cast<uint8_t>(s.Ch)];
}

// True when the input has no further character, the next one is Ctrl-Z, or a failure is
// pending.
inline bool EndOfInput(FormatState& s) {
  return s.InputFile->Eof();
}

// Writes CR LF and the indentation (or the comment column) of the line that Line begins.
void WriteLineStart(FormatState& s);

#ifdef KORVA_TEST_HOOKS
// A fault that tests plant in one pass, to prove that the token guard catches it: the
// first `drop` character of a piece of pass `pass` is lost, `times` times. Off by default.
struct PassDamage {
  uint8_t pass = 0;
  char drop = 0;
  int times = 0;
};
extern PassDamage TestPassDamage;

// Drops the planted character from Line.
void DamagePiece(FormatState& s);
#endif

// Writes Line: at the end of the input with Ch appended; a piece that begins a line gets
// CR LF and its indentation (or the comment column) in front. A failure moves into IoError,
// which ends the pass. Returns whether the input was at its end: writing reads nothing, so
// a pass need not ask again (a failed write ends it through IoError).
inline bool EmitPiece(FormatState& s) {
  bool at_end = EndOfInput(s);
  if (at_end) s.Line.push_back(s.Ch);
#ifdef KORVA_TEST_HOOKS
  if (TestPassDamage.pass == s.PassNo) [[unlikely]]
    DamagePiece(s);
#endif
  if (s.NewLine) WriteLineStart(s);
  // Without a failure there is nothing to move or report.
  if (!s.OutputFile->WritePadded(s.Line) && s.Disk->Pending()) CheckIo(s);
  return at_end;
}

// Writes the text of a pass whose loop never ran: a text of one character ends before the
// first piece, and that character must not be lost.
void EmitLoneCharacter(FormatState& s);

}  // namespace korva
