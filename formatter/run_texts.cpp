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

// Reads the bytes [begin, end) of a file: its program text, its notes or its tail.
class RangeReader : public FileHandle {
 public:
  RangeReader(std::unique_ptr<FileHandle> file, int64_t begin, int64_t end)
      : file_(std::move(file)), begin_(begin), end_(end), skip_(begin), left_(end - begin) {}
  long Read(char* buf, size_t n) override {
    // What lies before the range is read and dropped: a handle has no other way there.
    while (skip_ > 0) {
      long got = file_->Read(buf, std::min(n, static_cast<size_t>(skip_)));
      if (got <= 0) return got;
      skip_ -= got;
    }
    if (left_ <= 0) return 0;
    long got = file_->Read(buf, std::min(n, static_cast<size_t>(left_)));
    if (got > 0) left_ -= got;
    return got;
  }
  FileStamp Stamp() override { return file_->Stamp(); }
  uint16_t Write(const char* buf, size_t n) override { return file_->Write(buf, n); }
  uint16_t Close() override { return file_->Close(); }
  std::unique_ptr<FileHandle> ReadAgain() override {
    std::unique_ptr<FileHandle> again = file_->ReadAgain();
    if (again == nullptr) return again;
    return std::make_unique<RangeReader>(std::move(again), begin_, end_);
  }

 private:
  std::unique_ptr<FileHandle> file_;
  int64_t begin_;
  int64_t end_;
  int64_t skip_;
  int64_t left_;
};

}  // namespace

uint16_t MemoryTexts::SplitTail() {
  TextParts parts = SplitText(input_);
  current_ = program_ = parts.program;
  may_keep_regions_ = korva::MayKeepRegions(program_);
  counts_characters_ = korva::CountsCharacters(input_);
  holds_nul_ = program_.find('\0') != std::string_view::npos;
  later_dialect_ = parts.later_dialect;
  notes_ = parts.notes;
  tail_ = parts.tail;
  return 0;
}

std::unique_ptr<FileHandle> MemoryTexts::Read(Slot slot) {
  return ViewReader(slot == kCurrent ? current_ : std::string_view(scratch_[slot]));
}

std::unique_ptr<FileHandle> MemoryTexts::Create(Slot slot) {
  scratch_[slot].clear();
  // A text written here is about the current one's size: room for a little more saves the
  // copies of a growing string, which hold its old and its new buffer at once. Untouched
  // room costs no memory.
  scratch_[slot].reserve(current_.size() + current_.size() / 4);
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
  if (hold_code_ != 0) return hold_code_;
  names_[kCurrent] = source_;
  if (source_file_ == nullptr) source_file_ = disk().OpenRead(source_);
  if (source_file_ == nullptr) return disk().IoResultOr(kDiskReadError);
  // Taken at the open, so that a change while the runs read is seen as well.
  stamp_ = source_file_->Stamp();
  std::unique_ptr<FileHandle> file = OpenSource();
  if (file == nullptr) return disk().IoResultOr(kDiskReadError);
  uint16_t found = FindCuts(*file, &cuts_);
  uint16_t cut_closed = file->Close();
  if (uint16_t code = found ? found : cut_closed) return code;
  // No program: the rest need not be read.
  holds_nul_ = cuts_.holds_nul;
  if (holds_nul_) return 0;
  later_dialect_ = cuts_.later_dialect;
  // The program part is where the text begins: counting it is all the runs need.
  file = OpenSource();
  if (file == nullptr) return disk().IoResultOr(kDiskReadError);
  std::vector<char> chunk(kChunkSize);
  RegionMarkerScan regions;
  CharColumnCheck columns;
  int64_t at = 0;
  long n;
  while ((n = file->Read(chunk.data(), chunk.size())) > 0) {
    std::string_view read(chunk.data(), static_cast<size_t>(n));
    // The columns count as the whole input's do.
    columns.Feed(read);
    std::string_view program = read.substr(
        0, static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(n, cuts_.program - at))));
    at += n;
    regions.Feed(program);
  }
  may_keep_regions_ = regions.found();
  counts_characters_ = columns.CountsCharacters();
  uint16_t closed = file->Close();
  if (n < 0) return static_cast<uint16_t>(-n);
  return closed;
}

std::unique_ptr<FileHandle> FileTexts::Read(Slot slot) {
  if (names_[slot] != source_) return ReadBack(slot);
  return SourceRange(0, cuts_.program);
}

std::unique_ptr<FileHandle> FileTexts::ReadBack(Slot slot) {
  if (open_[slot] != nullptr)
    if (std::unique_ptr<FileHandle> again = open_[slot]->ReadAgain()) return again;
  return disk().OpenRead(names_[slot]);
}

std::unique_ptr<FileHandle> FileTexts::SourceRange(int64_t begin, int64_t end) {
  std::unique_ptr<FileHandle> file = OpenSource();
  if (file == nullptr) return file;
  return std::make_unique<RangeReader>(std::move(file), begin, end);
}

std::unique_ptr<FileHandle> FileTexts::OpenSource() {
  if (std::unique_ptr<FileHandle> again = source_file_->ReadAgain()) return again;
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
  // Kept open beside the writer, which the step closes: the text is read back through it.
  open_[slot] = file != nullptr ? file->ReadAgain() : nullptr;
  return file;
}

uint16_t FileTexts::Drop(Slot slot) {
  open_[slot].reset();
  std::string name = std::exchange(names_[slot], std::string());
  if (name.empty() || name == source_) return 0;
  return temps_.Erase(name) ? 0 : disk().IoResultOr(kAccessDenied);
}

uint16_t FileTexts::Advance() {
  if (uint16_t code = Drop(kCurrent)) return code;
  names_[kCurrent] = std::exchange(names_[kFirst], std::string());
  made_[kCurrent] = made_[kFirst];
  open_[kCurrent] = std::move(open_[kFirst]);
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
  bool notes = cuts_.notes_end > cuts_.program;
  bool tail = cuts_.tail < cuts_.size;
  if (!notes && !tail) return 0;
  // Both stream from the source, which is read again for them.
  return Rewrite([&](FileHandle& in, FileHandle& out) -> uint16_t {
    std::unique_ptr<FileHandle> notes_text;
    std::unique_ptr<FileHandle> tail_text;
    if (notes && !(notes_text = SourceRange(cuts_.program, cuts_.notes_end)))
      return disk().IoResultOr(kDiskReadError);
    if (tail && !(tail_text = SourceRange(cuts_.tail, cuts_.size)))
      return disk().IoResultOr(kDiskReadError);
    uint16_t code = CopyJoined(in, out, notes_text.get(), tail_text.get());
    uint16_t notes_closed = notes_text ? notes_text->Close() : 0;
    uint16_t tail_closed = tail_text ? tail_text->Close() : 0;
    return code ? code : notes_closed ? notes_closed : tail_closed;
  });
}

uint16_t FileTexts::SameAsInput(bool* same) {
  // The source is still the current text only when no step rewrote it.
  *same = names_[kCurrent] == source_;
  if (*same) return 0;
  std::unique_ptr<FileHandle> a = OpenSource();
  if (a == nullptr) return disk().IoResultOr(kDiskReadError);
  std::unique_ptr<FileHandle> b = ReadBack(kCurrent);
  if (b == nullptr) return disk().IoResultOr(kDiskReadError);
  uint16_t code = CompareStreams(*a, *b, same);
  uint16_t closed = b->Close();
  uint16_t source_closed = a->Close();
  return code ? code : closed ? closed : source_closed;
}

// The guard reads both files a block at a time, opening them again only to name the line.
TokenVerdict FileTexts::Guard() {
  return CompareTokens([this] { return OpenSource(); }, [this] { return ReadBack(kCurrent); },
                       [this] { return disk().IoResultOr(kDiskReadError); });
}

std::unique_ptr<FileHandle> FileTexts::ReadInput() {
  return SourceRange(0, cuts_.program);
}

std::string FileTexts::TakeCurrent(FileStamp* made, std::unique_ptr<FileHandle>* open) {
  std::string name = std::exchange(names_[kCurrent], std::string());
  *made = made_[kCurrent];
  *open = std::move(open_[kCurrent]);
  temps_.Release(name);
  return name;
}

}  // namespace korva
