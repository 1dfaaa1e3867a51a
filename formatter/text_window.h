// A window over a text that is read as it is needed: a text in memory, or a file read in
// blocks, so that the lexer can look a few characters ahead without holding a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/disk_interface.h"

namespace korva {

class TextWindow {
 public:
  // Over `text`, which must outlive the window.
  explicit TextWindow(std::string_view text) : data_(text.data()), filled_(text.size()) {}
  // Over what `source` reads, from its current position, into `buffer` (kept by the caller
  // from text to text, so that a run of small files allocates it once).
  TextWindow(FileHandle& source, std::vector<char>& buffer) : source_(&source), buffer_(buffer) {}

  // The character `ahead` places after the current one; Ctrl-Z after the end of the text.
  char Peek(size_t ahead = 0) {
    size_t at = pos_ + ahead;
    return at < filled_ ? data_[at] : PeekSlow(ahead);
  }
  // Moves `count` characters on.
  void Skip(size_t count) { pos_ += count; }
  // How many characters from the one `from` places ahead belong to `members`, looked up per byte in
  // a table of 256 flags; the window grows to hold them all.
  size_t RunLength(const bool* members, size_t from = 0) {
    size_t at = pos_ + from;
    while (at < filled_ && members[static_cast<uint8_t>(data_[at])]) ++at;
    if (at < filled_ || source_ == nullptr) return at - pos_ - from;
    return RunLengthSlow(members, from);
  }
  // The `count` characters from the current one, which RunLength has made readable; valid
  // until the window reads more.
  std::string_view Ahead(size_t count) const { return {data_ + pos_, count}; }
  // Marks the current character as the first that must stay readable (a token's start).
  void Mark() { mark_ = pos_; }
  // The characters from the mark to the current one.
  std::string_view Marked() const { return {data_ + mark_, pos_ - mark_}; }
  // The DOS code of a failed read, or 0.
  uint16_t ReadError() const { return read_error_; }

 private:
  char PeekSlow(size_t ahead);
  size_t RunLengthSlow(const bool* members, size_t from);
  // Reads the next block behind what the window holds; false at the end of the source.
  bool ReadMore();

  static constexpr size_t kBlock = 64 * 1024;
  const char* data_ = nullptr;
  size_t filled_ = 0;
  size_t pos_ = 0;
  size_t mark_ = 0;
  FileHandle* source_ = nullptr;  // null once everything is read, or for a text in memory
  std::vector<char>& buffer_ = own_buffer_;
  std::vector<char> own_buffer_;
  uint16_t read_error_ = 0;
};

}  // namespace korva
