#include "formatter/second_reading.h"

#include <algorithm>
#include <cstring>

#include "common/chunk_size.h"
#include "common/error_codes.h"

namespace korva {

namespace {

// What the window keeps of its last block when it moves on: the step back that a scanner
// makes after looking one character ahead.
constexpr size_t kKeptBehind = 16;

}  // namespace

bool SecondReading::Usable() {
  if (!asked_) {
    asked_ = true;
    reader_ = open_();
  }
  return reader_ != nullptr;
}

bool SecondReading::Reach(uint64_t offset) {
  if (!Usable() || Failed()) return false;
  if (offset < start_) {
    // Further back than the window: from the start again.
    reader_ = open_();
    if (reader_ == nullptr) {
      Fail(kDiskReadError);
      return false;
    }
    start_ = 0;
    size_ = 0;
    ended_ = false;
  }
  block_.resize(kKeptBehind + kChunkSize);
  while (offset - start_ >= size_) {
    if (ended_) return false;
    size_t keep = std::min(size_, kKeptBehind);
    std::memmove(block_.data(), block_.data() + size_ - keep, keep);
    start_ += size_ - keep;
    size_ = keep;
    long got = reader_->Read(block_.data() + keep, block_.size() - keep);
    if (got <= 0) {
      ended_ = true;
      if (got < 0) Fail(static_cast<uint16_t>(-got));
      return false;
    }
    size_ += static_cast<size_t>(got);
  }
  return true;
}

void SecondReading::Fail(uint16_t code) {
  if (disk_ != nullptr)
    disk_->SetPending(code);
  else if (error_ == 0)
    error_ = code;
}

void SecondReading::CopyTo(uint64_t offset, uint64_t count, TextFile& out) {
  while (count > 0) {
    if (!Reach(offset)) {
      if (!Failed()) Fail(kDiskReadError);
      return;
    }
    size_t at = static_cast<size_t>(offset - start_);
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - at));
    out.Write(std::string_view(block_.data() + at, n));
    offset += n;
    count -= n;
  }
}

}  // namespace korva
