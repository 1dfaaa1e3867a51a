#include "formatter/run_texts.h"

#include <utility>
#include <vector>

#include "common/char_columns.h"
#include "common/char_sets.h"
#include "common/chunk_size.h"
#include "common/error_codes.h"
#include "formatter/byte_streams.h"
#include "formatter/format_source.h"
#include "formatter/kept_regions.h"
#include "formatter/text_tail.h"

namespace korva {

namespace {

// Reads the first `limit` bytes of a file: its program text without the tail.
class LimitedReader : public FileHandle {
 public:
  LimitedReader(std::unique_ptr<FileHandle> file, int64_t limit)
      : file_(std::move(file)), left_(limit) {}
  long Read(char* buf, size_t n) override {
    if (left_ <= 0) return 0;
    long got = file_->Read(buf, std::min(n, static_cast<size_t>(left_)));
    if (got > 0) left_ -= got;
    return got;
  }
  FileStamp Stamp() override { return file_->Stamp(); }
  uint16_t Write(const char* buf, size_t n) override { return file_->Write(buf, n); }
  uint16_t Close() override { return file_->Close(); }

 private:
  std::unique_ptr<FileHandle> file_;
  int64_t left_;
};

}  // namespace

uint16_t MemoryTexts::SplitTail() {
  TextParts parts = SplitText(input_);
  current_ = program_ = parts.program;
  may_keep_regions_ = korva::MayKeepRegions(program_);
  counts_characters_ = korva::CountsCharacters(input_);
  holds_nul_ = program_.find('\0') != std::string_view::npos;
  notes_ = parts.notes;
  tail_ = parts.tail;
  return 0;
}

std::unique_ptr<FileHandle> MemoryTexts::Read(Slot slot) {
  return ViewReader(slot == kCurrent ? current_ : std::string_view(scratch_[slot]));
}

std::unique_ptr<FileHandle> MemoryTexts::Create(Slot slot) {
  scratch_[slot].clear();
  return MemoryWriter(&scratch_[slot]);
}

uint16_t MemoryTexts::Drop(Slot slot) {
  scratch_[slot] = std::string();
  return 0;
}

uint16_t MemoryTexts::Advance() {
  SetCurrent(std::move(scratch_[kFirst]));
  return Drop(kFirst);
}

uint16_t MemoryTexts::ToUnixLineEnds() {
  SetCurrent(WithUnixLineEnds(current_));
  return 0;
}

uint16_t MemoryTexts::PutTailBack() {
  if (!notes_.empty() || !tail_.empty())
    SetCurrent(Joined(std::string(current_), TextParts{{}, notes_, tail_}));
  return 0;
}

uint16_t MemoryTexts::SameAsInput(bool* same) {
  *same = current_ == input_;
  return 0;
}

TokenVerdict MemoryTexts::Guard() {
  return CompareTokens(input_, current_);
}

std::unique_ptr<FileHandle> MemoryTexts::ReadInput() {
  return ViewReader(program_);
}

std::string MemoryTexts::TakeCurrent() {
  if (current_.data() == owned_.data()) return std::move(owned_);
  return std::string(current_);
}

void MemoryTexts::SetCurrent(std::string text) {
  owned_ = std::move(text);
  current_ = owned_;
}

uint16_t FileTexts::SplitTail() {
  names_[kCurrent] = source_;
  std::unique_ptr<FileHandle> file = disk().OpenRead(source_);
  if (file == nullptr) return disk().IoResultOr(kDiskReadError);
  // Taken at the open, so that a change while the runs read is seen as well.
  stamp_ = file->Stamp();
  // The program part is where the text begins: counting it is all the runs need.
  std::unique_ptr<FileHandle> program = ProgramPart(std::move(file), &notes_, &tail_);
  std::vector<char> chunk(kChunkSize);
  RegionMarkerScan regions;
  CharColumnCheck columns;
  long n;
  while ((n = program->Read(chunk.data(), chunk.size())) > 0) {
    program_size_ += n;
    std::string_view read(chunk.data(), static_cast<size_t>(n));
    regions.Feed(read);
    columns.Feed(read);
    // No program: the rest need not be read.
    holds_nul_ = read.find('\0') != std::string_view::npos;
    if (holds_nul_) break;
  }
  may_keep_regions_ = regions.found();
  uint16_t closed = program->Close();
  // The Ctrl-Z characters left out between the parts cannot join or cut a character.
  columns.Feed(notes_);
  columns.Feed(tail_);
  counts_characters_ = columns.CountsCharacters();
  if (n < 0) return static_cast<uint16_t>(-n);
  return closed;
}

std::unique_ptr<FileHandle> FileTexts::Read(Slot slot) {
  if (names_[slot] != source_) return disk().OpenRead(names_[slot]);
  std::unique_ptr<FileHandle> file = OpenSource();
  if (file == nullptr) return file;
  return std::make_unique<LimitedReader>(std::move(file), program_size_);
}

std::unique_ptr<FileHandle> FileTexts::OpenSource() {
  std::unique_ptr<FileHandle> file = disk().OpenRead(source_);
  if (file != nullptr && !file->Stamp().SameFile(stamp_)) stamp_ = FileStamp{};
  return file;
}

std::unique_ptr<FileHandle> FileTexts::Create(Slot slot) {
  if (uint16_t code = Drop(slot)) {
    disk().SetPending(code);
    return nullptr;
  }
  std::unique_ptr<FileHandle> file = temps_.Create(dir_, &names_[slot]);
  made_[slot] = file != nullptr ? file->Stamp() : FileStamp{};
  return file;
}

uint16_t FileTexts::Drop(Slot slot) {
  std::string name = std::exchange(names_[slot], std::string());
  if (name.empty() || name == source_) return 0;
  return temps_.Erase(name) ? 0 : disk().IoResultOr(kAccessDenied);
}

uint16_t FileTexts::Advance() {
  if (uint16_t code = Drop(kCurrent)) return code;
  names_[kCurrent] = std::exchange(names_[kFirst], std::string());
  made_[kCurrent] = made_[kFirst];
  return 0;
}

template <typename Copy>
uint16_t FileTexts::Rewrite(Copy copy) {
  std::unique_ptr<FileHandle> in = Read(kCurrent);
  if (in == nullptr) return disk().IoResultOr(kDiskReadError);
  std::unique_ptr<FileHandle> out = Create(kFirst);
  if (out == nullptr) return disk().IoResultOr(kDiskWriteError);
  uint16_t copied = copy(*in, *out);
  uint16_t closed = out->Close();
  uint16_t read_closed = in->Close();
  if (uint16_t code = copied ? copied : closed ? closed : read_closed) return code;
  return Advance();
}

uint16_t FileTexts::ToUnixLineEnds() {
  return Rewrite([](FileHandle& in, FileHandle& out) { return CopyUnixLineEnds(in, out); });
}

uint16_t FileTexts::PutTailBack() {
  if (notes_.empty() && tail_.empty()) return 0;
  return Rewrite(
      [this](FileHandle& in, FileHandle& out) { return CopyJoined(in, out, notes_, tail_); });
}

uint16_t FileTexts::SameAsInput(bool* same) {
  // The source is still the current text only when no step rewrote it.
  *same = names_[kCurrent] == source_;
  if (*same) return 0;
  std::unique_ptr<FileHandle> a = OpenSource();
  if (a == nullptr) return disk().IoResultOr(kDiskReadError);
  std::unique_ptr<FileHandle> b = disk().OpenRead(names_[kCurrent]);
  if (b == nullptr) return disk().IoResultOr(kDiskReadError);
  uint16_t code = CompareStreams(*a, *b, same);
  uint16_t closed = b->Close();
  uint16_t source_closed = a->Close();
  return code ? code : closed ? closed : source_closed;
}

// The guard reads both files a block at a time, opening them again only to name the line.
TokenVerdict FileTexts::Guard() {
  return CompareTokens([this] { return OpenSource(); },
                       [this] { return disk().OpenRead(names_[kCurrent]); },
                       [this] { return disk().IoResultOr(kDiskReadError); });
}

std::unique_ptr<FileHandle> FileTexts::ReadInput() {
  std::unique_ptr<FileHandle> file = disk().OpenRead(source_);
  if (file == nullptr) return file;
  return std::make_unique<LimitedReader>(std::move(file), program_size_);
}

std::string FileTexts::TakeCurrent(FileStamp* made) {
  std::string name = std::exchange(names_[kCurrent], std::string());
  *made = made_[kCurrent];
  temps_.Release(name);
  return name;
}

}  // namespace korva
