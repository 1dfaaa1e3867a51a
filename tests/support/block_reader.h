// A reader that hands out a text a few bytes per read, so that every token and part crosses
// the ends of the reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva::test {

class BlockReader : public FileHandle {
 public:
  // Over `text`, which must outlive the reader, `block` bytes per read at most.
  BlockReader(std::string_view text, size_t block) : text_(text), block_(block) {}
  long Read(char* buf, size_t n) override {
    size_t count = std::min({n, text_.size(), block_});
    std::copy_n(text_.data(), count, buf);
    text_.remove_prefix(count);
    return static_cast<long>(count);
  }
  uint16_t Write(const char*, size_t) override { return 5; }
  uint16_t Close() override { return 0; }

 private:
  std::string_view text_;
  size_t block_;
};

}  // namespace korva::test
