// The text of a piece or word being built: a byte buffer that only grows, with the few
// std::string operations the passes use, under the same names. Every character of a text
// passes through one, so the operations are inline and free of the short-string branches
// of std::string. The buffer always keeps kCopySlack initialized bytes past the text, so
// that it can be read and written in whole blocks (CopyPadded).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/small_copy.h"

namespace korva {

class PieceText {
 public:
  PieceText() : data_(std::make_unique<char[]>(kFirstCapacity)), capacity_(kFirstCapacity) {}
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The text, readable for kCopySlack bytes past its end.
  const char* data() const { return data_.get(); }
  char operator[](size_t i) const { return data_[i]; }
  char& back() { return data_[size_ - 1]; }
  char back() const { return data_[size_ - 1]; }
  operator std::string_view() const { return {data_.get(), size_}; }
  bool starts_with(std::string_view prefix) const {
    return std::string_view(*this).starts_with(prefix);
  }
  bool starts_with(char c) const { return size_ > 0 && data_[0] == c; }

  void clear() { size_ = 0; }
  void pop_back() { --size_; }
  void push_back(char c) {
    if (size_ + 1 + kCopySlack > capacity_) [[unlikely]]
      Grow(1);
    data_[size_++] = c;
  }
  void append(const char* text, size_t n) {
    if (n + kCopySlack > capacity_ - size_) [[unlikely]]
      Grow(n);
    CopySmall(data_.get() + size_, text, n);
    size_ += n;
  }
  // As append, from a text that is readable for kCopySlack bytes past its end.
  void AppendPadded(const char* text, size_t n) {
    if (n + kCopySlack > capacity_ - size_) [[unlikely]]
      Grow(n);
    CopyPadded(data_.get() + size_, text, n);
    size_ += n;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  // Inserts `c` before the character at `at` (at most size()).
  void insert(size_t at, char c) {
    push_back(c);
    std::memmove(data_.get() + at + 1, data_.get() + at, size_ - 1 - at);
    data_[at] = c;
  }
  // Keeps only the first `n` characters (at most size()).
  void KeepFirst(size_t n) { size_ = n; }
  // Keeps only the last `n` characters (at most size()), moved to the front.
  void KeepLast(size_t n) {
    std::memmove(data_.get(), data_.get() + size_ - n, n);
    size_ = n;
  }
  void assign(std::string_view text) {
    clear();
    append(text);
  }
  // Replaces the text with as many characters from `text`, which is readable up to the
  // next whole block of kCopySlack bytes past size(): one block copy for a word.
  void ReplaceSameSize(const char* text) { CopyPadded(data_.get(), text, size_); }
  void swap(PieceText& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  static constexpr size_t kFirstCapacity = 256;

  // Makes room for `more` characters beyond size() and the slack, at least doubling the
  // capacity; the new bytes are zero.
  void Grow(size_t more) {
    size_t capacity = std::max(capacity_ * 2, size_ + more + kCopySlack);
    auto bigger = std::make_unique<char[]>(capacity);
    std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_;
};

}  // namespace korva
