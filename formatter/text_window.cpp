#include "formatter/text_window.h"

#include <algorithm>
#include <cstring>

#include "common/char_sets.h"

namespace korva {

char TextWindow::PeekSlow(size_t ahead) {
  while (pos_ + ahead >= filled_)
    if (!ReadMore()) return kEndOfFile;
  return data_[pos_ + ahead];
}

size_t TextWindow::RunLengthSlow(const bool* members, size_t from) {
  size_t at = pos_ + from;
  for (;;) {
    while (at < filled_ && members[static_cast<uint8_t>(data_[at])]) ++at;
    if (at < filled_) return at - pos_ - from;
    // Reading more moves the characters, not their distance from the current one.
    size_t length = at - pos_;
    if (!ReadMore()) return length - from;
    at = pos_ + length;
  }
}

void TextWindow::SkipRunStreaming(const bool* members) {
  for (;;) {
    while (pos_ < filled_ && members[static_cast<uint8_t>(data_[pos_])]) ++pos_;
    if (pos_ < filled_) return;
    mark_ = pos_;
    if (!ReadMore()) return;
  }
}

size_t TextWindow::DistanceTo(char c, size_t from) {
  size_t at = pos_ + from;
  for (;;) {
    const void* found = at < filled_ ? std::memchr(data_ + at, c, filled_ - at) : nullptr;
    if (found != nullptr) return static_cast<const char*>(found) - data_ - pos_ - from;
    size_t length = filled_ - pos_;
    if (!ReadMore()) return length - from;
    at = pos_ + length;
  }
}

bool TextWindow::ReadMore() {
  if (source_ == nullptr) return false;
  // What lies before the mark is no longer needed: it gives way to the next block.
  size_t keep = filled_ - mark_;
  if (mark_ > 0) std::memmove(buffer_.data(), buffer_.data() + mark_, keep);
  pos_ -= mark_;
  dropped_ += mark_;
  mark_ = 0;
  if (buffer_.size() < keep + kChunkSize)
    buffer_.resize(std::max(2 * buffer_.size(), keep + kChunkSize));
  long got = source_->Read(buffer_.data() + keep, buffer_.size() - keep);
  data_ = buffer_.data();
  filled_ = keep + static_cast<size_t>(std::max(got, 0L));
  if (got <= 0) {
    if (got < 0) read_error_ = static_cast<uint16_t>(-got);
    source_ = nullptr;
    return false;
  }
  return true;
}

}  // namespace korva
