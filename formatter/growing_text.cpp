#include "formatter/growing_text.h"

#include <algorithm>
#include <cstring>

#include "common/error_codes.h"

namespace korva {

namespace {

class GrowingWriter : public FileHandle {
 public:
  explicit GrowingWriter(GrowingText& text) : text_(text) {}
  ~GrowingWriter() override { Close(); }
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    text_.Append(buf, n);
    return 0;
  }
  uint16_t Close() override {
    if (!closed_) text_.Finish();
    closed_ = true;
    return 0;
  }

 private:
  GrowingText& text_;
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

 private:
  GrowingText& text_;
  size_t offset_ = 0;
};

}  // namespace

void GrowingText::Reserve(size_t n) {
  std::lock_guard lock(mutex_);
  text_.reserve(n);
}

void GrowingText::Append(const char* data, size_t n) {
  {
    std::lock_guard lock(mutex_);
    text_.append(data, n);
  }
  grown_.notify_all();
}

void GrowingText::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  grown_.notify_all();
}

size_t GrowingText::ReadAt(size_t offset, char* out, size_t n) {
  std::unique_lock lock(mutex_);
  grown_.wait(lock, [&] { return finished_ || text_.size() > offset; });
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
