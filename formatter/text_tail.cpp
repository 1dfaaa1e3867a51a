#include "formatter/text_tail.h"

#include <algorithm>
#include <cstring>

#include "common/char_sets.h"

namespace korva {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Reads the source up to its tail. The first chunk that holds a Ctrl-Z ends there; the rest
// of the file is read at once then, to see whether anything but Ctrl-Z follows: if not,
// it is handed out as usual, so that such a text reads exactly as it is.
class ProgramReader : public FileHandle {
 public:
  ProgramReader(std::unique_ptr<FileHandle> source, std::string* tail)
      : source_(std::move(source)), tail_(tail) {}

  long Read(char* buf, size_t n) override {
    if (split_) return FromHeld(buf, n);
    long got = source_->Read(buf, n);
    if (got <= 0) return got;
    const char* stop = static_cast<const char*>(std::memchr(buf, kEndOfFile, got));
    if (stop == nullptr) return got;
    split_ = true;
    size_t program = stop - buf + 1;
    held_.assign(buf + program, got - program);
    if (long failed = ReadRest(); failed < 0) return failed;
    if (size_t tail = held_.find_first_not_of(kEndOfFile); tail != std::string::npos) {
      *tail_ = held_.substr(tail);
      held_.clear();
    }
    return static_cast<long>(program);
  }
  FileStamp Stamp() override { return source_->Stamp(); }
  uint16_t Write(const char* buf, size_t n) override { return source_->Write(buf, n); }
  uint16_t Close() override { return source_->Close(); }

 private:
  long ReadRest() {
    char buffer[kChunk];
    long got;
    while ((got = source_->Read(buffer, sizeof buffer)) > 0) held_.append(buffer, got);
    return got;
  }
  long FromHeld(char* buf, size_t n) {
    size_t count = std::min(n, held_.size() - pos_);
    std::memcpy(buf, held_.data() + pos_, count);
    pos_ += count;
    return static_cast<long>(count);
  }

  std::unique_ptr<FileHandle> source_;
  std::string* tail_;
  bool split_ = false;  // the first Ctrl-Z has been read
  std::string held_;    // Ctrl-Z characters still to hand out
  size_t pos_ = 0;
};

}  // namespace

TextParts SplitAtTail(std::string_view text) {
  size_t first = text.find(kEndOfFile);
  if (first == std::string_view::npos) return {text, {}};
  size_t tail = text.find_first_not_of(kEndOfFile, first);
  if (tail == std::string_view::npos) return {text, {}};
  return {text.substr(0, first + 1), text.substr(tail)};
}

std::string WithTail(std::string formatted, std::string_view tail) {
  if (tail.empty()) return formatted;
  if (formatted.empty() || formatted.back() != kEndOfFile) formatted += kEndOfFile;
  return formatted.append(tail);
}

void OpenPassInput(TextFile& input, DiskInterface& disk, FormatState& s, const std::string& name) {
  if (s.PassNo != 1) return input.OpenRead(name);
  if (disk.Pending()) return;
  s.Tail.clear();
  std::unique_ptr<FileHandle> source = disk.OpenRead(name);
  if (source) input.AttachReader(std::make_unique<ProgramReader>(std::move(source), &s.Tail));
}

}  // namespace korva
