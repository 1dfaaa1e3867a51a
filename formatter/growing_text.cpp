#include "formatter/growing_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/error_codes.h"

namespace korva {

namespace {

// What a pass writes reaches the text a block at a time: a pass may write a word at a time,
// and the readers, woken by every append, would follow it word by word.
class GrowingWriter : public FileHandle {
 public:
  static constexpr size_t kBlock = 64 * 1024;

  explicit GrowingWriter(GrowingText& text) : text_(text) {}
  // Dropped unclosed (a step that failed): the text ends, so that no reader waits forever.
  ~GrowingWriter() override {
    if (!closed_) text_.Finish();
  }
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    block_.append(buf, n);
    if (block_.size() >= kBlock) Pass();
    return 0;
  }
  uint16_t Close() override {
    if (closed_) return 0;
    Pass();
    text_.Finish();
    closed_ = true;
    return 0;
  }

 private:
  void Pass() {
    text_.Append(block_.data(), block_.size());
    block_.clear();
  }

  GrowingText& text_;
  std::string block_;
  bool closed_ = false;
};

class GrowingReader : public FileHandle {
 public:
  explicit GrowingReader(GrowingText& text) : text_(text) {}
  long Read(char* buf, size_t n) override {
    size_t got = text_.ReadAt(offset_, buf, n);
    offset_ += got;
    return static_cast<long>(got);
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }
  std::unique_ptr<FileHandle> ReadAgain() override {
    return std::make_unique<GrowingReader>(text_);
  }

 private:
  GrowingText& text_;
  size_t offset_ = 0;
};

}  // namespace

void GrowingText::Reserve(size_t n) {
  std::lock_guard lock(mutex_);
  text_.reserve(n);
}

void GrowingText::HoldWhileEqualTo(std::string_view original) {
  std::lock_guard lock(mutex_);
  original_ = original;
  held_ = true;
}

void GrowingText::Append(const char* data, size_t n) {
  {
    std::lock_guard lock(mutex_);
    size_t at = text_.size();
    if (held_ && (n > original_.size() - at || std::memcmp(original_.data() + at, data, n) != 0))
      held_ = false;
    text_.append(data, n);
  }
  grown_.notify_all();
}

void GrowingText::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (text_.size() != original_.size()) held_ = false;
    finished_ = true;
  }
  grown_.notify_all();
}

size_t GrowingText::ReadAt(size_t offset, char* out, size_t n) {
  std::unique_lock lock(mutex_);
  grown_.wait(lock, [&] { return finished_ || (!held_ && text_.size() > offset); });
  if (held_) return 0;  // it ended as the original: nothing for the readers to do
  size_t count = offset < text_.size() ? std::min(n, text_.size() - offset) : 0;
  std::memcpy(out, text_.data() + offset, count);
  return count;
}

std::string GrowingText::Take() {
  std::lock_guard lock(mutex_);
  return std::move(text_);
}

std::unique_ptr<FileHandle> GrowingText::Writer() {
  return std::make_unique<GrowingWriter>(*this);
}

std::unique_ptr<FileHandle> GrowingText::Reader() {
  return std::make_unique<GrowingReader>(*this);
}

}  // namespace korva
