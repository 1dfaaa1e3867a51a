#include "server/positions.h"

#include <algorithm>

namespace korva::lsp {

namespace {

// The length of the UTF-8 sequence that `lead` begins; a stray byte counts alone, so text
// that is not valid UTF-8 still maps to positions one byte at a time.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// UTF-16 code units of the sequence: characters beyond the basic plane take a pair.
size_t Utf16Units(size_t sequence_length) {
  return sequence_length == 4 ? 2 : 1;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text), starts_{0} {
  // Texts without CR, the usual case, have their line ends found by the library's fast scan.
  if (text.find('\r') == std::string_view::npos) {
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
      starts_.push_back(lf + 1);
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts_.push_back(i + 1);
  }
}

size_t LineIndex::LineStart(size_t line) const {
  return line < starts_.size() ? starts_[line] : text_.size();
}

size_t LineIndex::LineContentEnd(size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  size_t end = starts_[line + 1] - 1;
  if (end > starts_[line] && text_[end] == '\n' && text_[end - 1] == '\r') --end;
  return end;
}

size_t LineIndex::OffsetOf(Position position, PositionEncoding encoding) const {
  if (position.line >= starts_.size()) return text_.size();
  size_t offset = starts_[position.line];
  size_t end = LineContentEnd(position.line);
  size_t counted = 0;
  while (offset < end && counted < position.character) {
    size_t length = std::min(SequenceLength(text_[offset]), end - offset);
    counted += encoding == PositionEncoding::kUtf8 ? length : Utf16Units(length);
    offset += length;
  }
  return offset;
}

Position LineIndex::PositionOf(size_t offset, PositionEncoding encoding) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  size_t line = static_cast<size_t>(after - starts_.begin()) - 1;
  size_t character = 0;
  for (size_t at = starts_[line]; at < offset;) {
    size_t length = std::min(SequenceLength(text_[at]), offset - at);
    character += encoding == PositionEncoding::kUtf8 ? length : Utf16Units(length);
    at += length;
  }
  return {line, character};
}

}  // namespace korva::lsp
