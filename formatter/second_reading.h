// A second reading of a pass's input through a window of one block: what a pass needs far
// ahead of its read position, or again after it took it, is read again instead of being
// held, so that a piece of any length costs the memory of a block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/text_file.h"

namespace korva {

class SecondReading {
 public:
  // Gives a further reader of the input from its first byte, or null where there is none.
  using Opener = std::function<std::unique_ptr<FileHandle>()>;

  // Over what `open` gives; the code of a failure is left pending in `disk`, or kept for
  // error() where there is none.
  explicit SecondReading(Opener open, DiskInterface* disk = nullptr)
      : open_(std::move(open)), disk_(disk) {}
  // Over the input `file` of a pass.
  SecondReading(TextFile& file, DiskInterface& disk)
      : SecondReading([&file] { return file.ReadAgain(); }, &disk) {}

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
  // The characters from `offset` on that the window holds (at least one, unless the input
  // ends before `offset`), read as At reads them.
  std::string_view From(uint64_t offset) {
    if (offset - start_ >= size_ && !Reach(offset)) return {};
    size_t at = static_cast<size_t>(offset - start_);
    return {block_.data() + at, size_ - at};
  }
  // The code of the failure of a reading without a disk, or 0.
  uint16_t error() const { return error_; }
  // Writes the `count` characters from `offset` on to `out`; an input that ends before
  // them leaves a read failure pending, so that no character is lost unnoticed.
  void CopyTo(uint64_t offset, uint64_t count, TextFile& out);

 private:
  // Reads on until `offset` lies in the window; false at the end or on a failure.
  bool Reach(uint64_t offset);
  void Fail(uint16_t code);
  bool Failed() const { return disk_ != nullptr ? disk_->Pending() : error_ != 0; }

  Opener open_;
  DiskInterface* disk_;
  uint16_t error_ = 0;
  std::unique_ptr<FileHandle> reader_;
  bool asked_ = false;
  bool ended_ = false;
  std::vector<char> block_;
  uint64_t start_ = 0;  // the offset of block_[0]; the reader stands at start_ + size_
  size_t size_ = 0;
};

}  // namespace korva
