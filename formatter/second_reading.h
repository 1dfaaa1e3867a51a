// A second reading of a pass's input through a window of one block: what a pass needs far
// ahead of its read position, or again after it took it, is read again instead of being
// held, so that a piece of any length costs the memory of a block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/text_file.h"

namespace korva {

class SecondReading {
 public:
  // Over the input `file`, whose failures are left pending in `disk`.
  SecondReading(TextFile& file, DiskInterface& disk) : file_(file), disk_(disk) {}

  // Whether the input can be read again (asked of its handle at the first call); where it
  // cannot, the pass holds what it needs.
  bool Usable();
  // The character at `offset` of the input; Ctrl-Z after its end, or after a failed read,
  // whose code is left pending. Offsets go forward, a step back of a few characters stays
  // in the window; further back, the input is read again from its start.
  char At(uint64_t offset) {
    if (offset - start_ < size_) [[likely]]
      return block_[offset - start_];
    return Reach(offset) ? block_[offset - start_] : kEndOfFile;
  }
  // Writes the `count` characters from `offset` on to `out`; an input that ends before
  // them leaves a read failure pending, so that no character is lost unnoticed.
  void CopyTo(uint64_t offset, uint64_t count, TextFile& out);

 private:
  // Reads on until `offset` lies in the window; false at the end or on a failure.
  bool Reach(uint64_t offset);

  TextFile& file_;
  DiskInterface& disk_;
  std::unique_ptr<FileHandle> reader_;
  bool asked_ = false;
  bool ended_ = false;
  std::vector<char> block_;
  uint64_t start_ = 0;  // the offset of block_[0]; the reader stands at start_ + size_
  size_t size_ = 0;
};

}  // namespace korva
