/*
 * Serves characters beyond those the window holds. A look ahead first asks ReadsFar whether a
 * second reading should answer, which leaves the window as it is; otherwise ReadMore appends a
 * block and the scan goes on. ReadMore may move or reallocate the held characters, so indexes and
 * views from before it go stale, while distances from pos_ stay right.
 */
#include "formatter/text_window.h"

#include <algorithm>
#include <cstring>

#include "common/char_sets.h"

namespace korva {

char TextWindow::PeekSlow(size_t ahead) {
  while (pos_ + ahead >= filled_) {
    if (ReadsFar(pos_ + ahead)) {
      // The second reading counts from the start of the text: with 5000 characters dropped, index
      // 200 is offset 5200.
      std::string_view far = far_->From(dropped_ + pos_ + ahead);
      return far.empty() ? kEndOfFile : far[0];
    }
    if (!ReadMore()) return kEndOfFile;
  }
  return data_[pos_ + ahead];
}

bool TextWindow::ReadsFar(size_t at) {
  // Once source_ is null the window holds the rest of the text, so a second reading has nothing to
  // add.
  if (looking_ == 0 || source_ == nullptr || at - mark_ <= kHeldAhead) return false;
  if (far_ == nullptr)
    far_ = std::make_unique<SecondReading>([origin = origin_] { return origin->ReadAgain(); });
  return far_->Usable();
}

size_t TextWindow::FarDistanceTo(char c, size_t at, size_t from) {
  for (;;) {
    std::string_view far = far_->From(dropped_ + at);
    if (far.empty()) return at - pos_ - from;
    const void* found = std::memchr(far.data(), c, far.size());
    if (found != nullptr) return at + (static_cast<const char*>(found) - far.data()) - pos_ - from;
    at += far.size();
  }
}

size_t TextWindow::FarRunLength(const bool* members, size_t at, size_t from) {
  for (;;) {
    std::string_view far = far_->From(dropped_ + at);
    if (far.empty()) return at - pos_ - from;
    size_t i = 0;
    while (i < far.size() && members[static_cast<uint8_t>(far[i])]) ++i;
    if (i < far.size()) return at + i - pos_ - from;
    at += far.size();
  }
}

size_t TextWindow::RunLengthSlow(const bool* members, size_t from) {
  size_t at = pos_ + from;
  for (;;) {
    while (at < filled_ && members[static_cast<uint8_t>(data_[at])]) ++at;
    if (at < filled_) return at - pos_ - from;
    if (ReadsFar(at)) return FarRunLength(members, at, from);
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
    // With the mark here ReadMore keeps nothing, so the buffer does not grow with the length of
    // the run.
    mark_ = pos_;
    if (!ReadMore()) return;
  }
}

size_t TextWindow::DistanceTo(char c, size_t from) {
  size_t at = pos_ + from;
  for (;;) {
    const void* found = at < filled_ ? std::memchr(data_ + at, c, filled_ - at) : nullptr;
    if (found != nullptr) return static_cast<const char*>(found) - data_ - pos_ - from;
    if (ReadsFar(std::max(at, filled_))) return FarDistanceTo(c, std::max(at, filled_), from);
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
  // With mark_ 60, pos_ 75 and filled_ 100, 40 characters are kept, pos_ becomes 15 and dropped_
  // grows by 60, so Offset() is unchanged.
  pos_ -= mark_;
  dropped_ += mark_;
  mark_ = 0;
  // Doubling limits repeated copying while a long token is held.
  if (buffer_.size() < keep + kChunkSize)
    buffer_.resize(std::max(2 * buffer_.size(), keep + kChunkSize));
  long got = source_->Read(buffer_.data() + keep, buffer_.size() - keep);
  data_ = buffer_.data();
  filled_ = keep + static_cast<size_t>(std::max(got, 0L));
  // A failed read ends the text just as its true end does; only ReadError tells them apart.
  if (got <= 0) {
    if (got < 0) read_error_ = static_cast<uint16_t>(-got);
    source_ = nullptr;
    return false;
  }
  return true;
}

}  // namespace korva
