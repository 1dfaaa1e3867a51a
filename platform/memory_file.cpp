/*
 * Lets code that works through FileHandle read and write memory instead of a disk file. One reader
 * owns its text, the other only views it and can hand out a fresh reader of the whole; the writer
 * appends to the caller's string. Readers refuse writes, and the writer refuses reads.
 */
#include <algorithm>
#include <cstring>

#include "common/error_codes.h"
#include "platform/disk_interface.h"

namespace korva {

namespace {

class MemoryReaderHandle : public FileHandle {
 public:
  explicit MemoryReaderHandle(std::string input) : input_(std::move(input)) {}
  long Read(char* buf, size_t n) override {
    // Never runs past the end: 5 bytes read 4 at a time give 4, 1 and then 0.
    size_t count = std::min(n, input_.size() - pos_);
    std::memcpy(buf, input_.data() + pos_, count);
    pos_ += count;
    return static_cast<long>(count);
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }

 private:
  std::string input_;
  size_t pos_ = 0;
};

class ViewReaderHandle : public FileHandle {
 public:
  // The viewed characters must outlive this handle and those that ReadAgain makes.
  explicit ViewReaderHandle(std::string_view text) : whole_(text), text_(text) {}
  long Read(char* buf, size_t n) override {
    size_t count = std::min(n, text_.size());
    std::memcpy(buf, text_.data(), count);
    text_.remove_prefix(count);
    return static_cast<long>(count);
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }
  std::unique_ptr<FileHandle> ReadAgain() override {
    // Starts from whole_, as text_ has lost what was already read.
    return std::make_unique<ViewReaderHandle>(whole_);
  }

 private:
  std::string_view whole_;
  std::string_view text_;  // what is left to read
};

class MemoryWriterHandle : public FileHandle {
 public:
  explicit MemoryWriterHandle(std::string* output) : output_(output) {}
  // Negated, so that a code cannot pass for a byte count.
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    // What the string already held stays in front.
    output_->append(buf, n);
    return 0;
  }
  uint16_t Close() override { return 0; }

 private:
  std::string* output_;
};

}  // namespace

std::unique_ptr<FileHandle> MemoryReader(std::string input) {
  return std::make_unique<MemoryReaderHandle>(std::move(input));
}

std::unique_ptr<FileHandle> ViewReader(std::string_view text) {
  return std::make_unique<ViewReaderHandle>(text);
}

std::unique_ptr<FileHandle> MemoryWriter(std::string* output) {
  return std::make_unique<MemoryWriterHandle>(output);
}

}  // namespace korva
