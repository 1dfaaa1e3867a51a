// LSP positions (line, character) and byte offsets into a document's text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace korva::lsp {

// How the characters of a position count: UTF-8 bytes or UTF-16 code units.
enum class PositionEncoding { kUtf8, kUtf16 };

struct Position {
  size_t line = 0;
  size_t character = 0;
};

// The byte offsets where the lines of a text begin; a line ends with LF, CR LF or a lone CR,
// as the protocol counts them.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The number of lines: one more than the line ends.
  size_t LineCount() const { return starts_.size(); }
  // The offset where `line` begins; the text's size for a line past the last.
  size_t LineStart(size_t line) const;
  // The offset just before the line end of `line` (the text's size on the last line).
  size_t LineContentEnd(size_t line) const;

  // The offset of `position`; a character past the line's content stops at its end and a
  // line past the last gives the text's end, as the protocol asks of servers.
  size_t OffsetOf(Position position, PositionEncoding encoding) const;
  // The position of `offset` (at most the text's size).
  Position PositionOf(size_t offset, PositionEncoding encoding) const;

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

}  // namespace korva::lsp
