/*
 * Refills and drains the buffers behind the inline fast paths of TextFile. Reading stays on the
 * fast path while pos_ is below limit_; past that, ReadCharSlow and EofSlow check for a pending
 * failure, refill through Fill and raise limit_ again. Writing works the same way with room_:
 * PutSlow fills out_ piece by piece and Flush empties it. Failures to read or write go to disk_ as
 * pending, and a reader is registered there so that its fast paths can be stopped.
 */
#include "platform/text_file.h"

#include <algorithm>

#include "common/char_sets.h"
#include "common/chunk_size.h"

namespace korva {

namespace {
constexpr size_t kBufferSize = kChunkSize;
}

// Text still waiting in out_ is not written here, as Close would do.
TextFile::~TextFile() {
  Unregister();
  if (handle_) handle_->Close();
}

void TextFile::Register() {
  if (registered_) return;
  disk_->AddReader(this);
  registered_ = true;
}

void TextFile::Unregister() {
  if (!registered_) return;
  disk_->RemoveReader(this);
  registered_ = false;
}

void TextFile::OpenRead(const std::string& path) {
  if (disk_->Pending()) return;
  AttachReader(disk_->OpenRead(path));
}

void TextFile::CreateExclusive(const std::string& path) {
  if (disk_->Pending()) return;
  AttachWriter(disk_->CreateExclusive(path));
}

void TextFile::AttachReader(std::unique_ptr<FileHandle> handle) {
  handle_ = std::move(handle);
  writing_ = false;
  used_ = room_ = 0;
  at_end_ = false;
  base_ = 0;
  ForgetInput();
  if (handle_) Register();
}

void TextFile::AttachWriter(std::unique_ptr<FileHandle> handle) {
  handle_ = std::move(handle);
  writing_ = true;
  Unregister();
  ForgetInput();
  out_.assign(kBufferSize + kCopySlack, '\0');
  used_ = 0;
  room_ = handle_ ? kBufferSize : 0;
}

void TextFile::Close() {
  if (!handle_) return;
  Unregister();
  if (writing_) Flush();
  uint16_t code = handle_->Close();
  handle_.reset();
  if (code != 0) disk_->SetPending(code);
  buffer_.clear();
  out_.clear();
  // Flush has just given room_ its full size back; at 0 it makes Fits refuse text for the emptied
  // out_.
  filled_ = pos_ = limit_ = used_ = room_ = 0;
}

void TextFile::ForgetInput() {
  filled_ = pos_ = limit_ = 0;
  if (!buffer_.empty()) buffer_[0] = '\0';
}

bool TextFile::Fill() {
  if (at_end_ || !handle_ || writing_ || disk_->Pending()) return false;
  buffer_.resize(kBufferSize + kCopySlack);
  // Callers have read the whole buffer, so all of filled_ now lies before the new one.
  base_ += filled_;
  long n = handle_->Read(buffer_.data(), kBufferSize);
  if (n <= 0) {
    if (n < 0) disk_->SetPending(static_cast<uint16_t>(-n));
    at_end_ = true;
    ForgetInput();
    return false;
  }
  filled_ = static_cast<size_t>(n);
  buffer_[filled_] = '\0';
  pos_ = 0;
  limit_ = filled_;
  return true;
}

bool TextFile::FillMore() {
  if (at_end_ || !handle_ || writing_ || disk_->Pending()) return false;
  // With filled_ 100 and pos_ 70, the 30 unread bytes move to the front, base_ grows by 70 and the
  // read lands at 30, so Offset stays the same.
  size_t keep = filled_ - pos_;
  std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
  base_ += pos_;
  buffer_.resize(std::max(buffer_.size(), keep + kBufferSize + kCopySlack));
  long n = handle_->Read(buffer_.data() + keep, kBufferSize);
  filled_ = keep + static_cast<size_t>(std::max(n, 0L));
  buffer_[filled_] = '\0';
  pos_ = 0;
  // Set before SetPending below, which may have limit_ zeroed again through StopBufferedReads.
  limit_ = filled_;
  if (n > 0) return true;
  if (n < 0) disk_->SetPending(static_cast<uint16_t>(-n));
  at_end_ = true;
  return false;
}

std::string_view TextFile::Ahead(size_t count) {
  while (filled_ - pos_ < count && FillMore()) {
  }
  if (disk_->Pending()) return {};
  return std::string_view(buffer_.data() + pos_, filled_ - pos_);
}

// The slow paths also run once a failure that stopped the fast paths has been read: they
// let the fast paths go on.
char TextFile::ReadCharSlow() {
  if (disk_->Pending()) return kEndOfFile;
  if (pos_ >= filled_ && !Fill()) return kEndOfFile;
  limit_ = filled_;
  return buffer_[pos_++];
}

bool TextFile::EofSlow() {
  if (disk_->Pending()) return true;
  if (pos_ >= filled_ && !Fill()) return true;
  limit_ = filled_;
  return buffer_[pos_] == kEndOfFile;
}

size_t TextFile::RunSlow(const CharSet& members, PieceText* out) {
  size_t total = 0;
  while (!disk_->Pending() && (pos_ < filled_ || Fill())) {
    size_t start = pos_;
    while (pos_ < filled_ && members.Has(buffer_[pos_])) ++pos_;
    // Copied before the next Fill overwrites the buffer.
    if (out != nullptr) out->append(buffer_.data() + start, pos_ - start);
    total += pos_ - start;
    if (pos_ < filled_) break;
  }
  return total;
}

void TextFile::PutSlow(const char* text, size_t n) {
  if (!handle_ || !writing_ || disk_->Pending()) return;
  while (n > 0) {
    size_t part = std::min(n, room_);
    if (text != nullptr) {
      std::memcpy(out_.data() + used_, text, part);
      text += part;
    } else {
      std::memset(out_.data() + used_, kBlank, part);
    }
    Filled(part);
    n -= part;
    if (room_ == 0) Flush();
  }
}

void TextFile::Flush() {
  if (used_ > 0 && !disk_->Pending()) {
    uint16_t code = handle_->Write(out_.data(), used_);
    if (code != 0) disk_->SetPending(code);
  }
  // Reset even when nothing was written: with room_ left at 0, PutSlow would copy 0 bytes per
  // round and never end.
  used_ = 0;
  room_ = kBufferSize;
}

}  // namespace korva
