#include "formatter/kept_regions.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "common/char_sets.h"
#include "common/error_codes.h"
#include "formatter/byte_streams.h"
#include "formatter/fixed_point.h"
#include "formatter/pascal_lexer.h"
#include "formatter/pass_run.h"
#include "formatter/run_texts.h"

namespace korva {

namespace {

constexpr std::string_view kMarkerWord = "korva:";

enum class Marker { kNone, kOff, kOn };

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kWhite = " \t\r\n";
  size_t first = s.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kWhite) - first + 1);
}

// The words between a comment's opener and closer.
std::string_view CommentBody(std::string_view comment) {
  if (comment.starts_with("//")) return comment.substr(2);
  size_t opener = comment.starts_with("{") ? 1 : 2;
  size_t closer = comment.ends_with("}") ? 1 : comment.ends_with("*)") ? 2 : 0;
  if (comment.size() < opener + closer) return {};
  return comment.substr(opener, comment.size() - opener - closer);
}

Marker MarkerOf(std::string_view comment) {
  std::string_view body = Trimmed(CommentBody(comment));
  if (body.size() < kMarkerWord.size() ||
      !EqualFolded(body.substr(0, kMarkerWord.size()), kMarkerWord))
    return Marker::kNone;
  std::string_view state = Trimmed(body.substr(kMarkerWord.size()));
  if (EqualFolded(state, "off")) return Marker::kOff;
  if (EqualFolded(state, "on")) return Marker::kOn;
  return Marker::kNone;
}

// Passes on what a file reads, noting its size and its first Ctrl-Z: where its program text
// ends.
class EndFinder : public FileHandle {
 public:
  explicit EndFinder(FileHandle& file) : file_(file) {}
  long Read(char* buf, size_t n) override {
    long got = file_.Read(buf, n);
    if (got <= 0) return got;
    if (!first_z_)
      if (const void* z = std::memchr(buf, kEndOfFile, static_cast<size_t>(got)))
        first_z_ = size_ + static_cast<uint64_t>(static_cast<const char*>(z) - buf);
    size_ += static_cast<uint64_t>(got);
    return got;
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }
  // Reads on to the first Ctrl-Z or the end; `*end` gets where the program text ends.
  // Returns 0 or the code of a failed read.
  uint16_t ProgramEnd(uint64_t* end) {
    std::vector<char> block(1 << 15);
    while (!first_z_) {
      long got = Read(block.data(), block.size());
      if (got < 0) return static_cast<uint16_t>(-got);
      if (got == 0) break;
    }
    *end = first_z_.value_or(size_);
    return 0;
  }

 private:
  FileHandle& file_;
  uint64_t size_ = 0;
  std::optional<uint64_t> first_z_;
};

constexpr TokenOptions kCommentTokens{.fold_concatenation = true, .keep_spelling = false};

// The comments of a text (a directive is none), in order, read a block at a time.
class CommentReader {
 public:
  explicit CommentReader(FileHandle& file) : ends_(file), lexer_(ends_, buffer_, kCommentTokens) {}
  // The next comment: where it begins and ends, and the marker it is; false after the last.
  bool Next(uint64_t* begin, uint64_t* end, Marker* marker) {
    while (lexer_.NextRaw(token_)) {
      if (token_.kind != TokenKind::kComment) continue;
      *begin = token_.begin;
      *end = lexer_.Offset();
      // Its compared text folds white space, which no marker depends on; one longer than
      // the kept bytes is none.
      const DecodedText& text = lexer_.Decoded();
      *marker = text.size() == text.kept().size() ? MarkerOf(text.kept()) : Marker::kNone;
      return true;
    }
    return false;
  }
  // After the last comment: where the program text ends; 0 or the code of a failed read.
  uint16_t Finish(uint64_t* program_end) {
    if (uint16_t code = lexer_.ReadError()) return code;
    return ends_.ProgramEnd(program_end);
  }

 private:
  EndFinder ends_;
  std::vector<char> buffer_;
  PascalLexer lexer_;
  RawToken token_;
};

// A region of the input: its comments counted from 0, and where its bytes lie.
struct Region {
  uint64_t off_comment = 0;  // the "off" comment
  uint64_t begin = 0;        // just after it
  std::optional<uint64_t> on_comment;
  uint64_t end = 0;  // where the "on" comment begins, or the end of the program text
};

// The regions of a text and its number of comments: an "off" opens one, the next "on" closes
// it; an "on" outside a region and an "off" inside one are plain comments.
struct TextRegions {
  std::vector<Region> regions;
  uint64_t comments = 0;
};

uint16_t FindRegions(FileHandle& file, TextRegions* found) {
  CommentReader reader(file);
  bool open = false;
  uint64_t i = 0, begin = 0, end = 0;
  Marker marker = Marker::kNone;
  for (; reader.Next(&begin, &end, &marker); ++i) {
    if (!open && marker == Marker::kOff) {
      found->regions.push_back({i, end, std::nullopt, 0});
      open = true;
    } else if (open && marker == Marker::kOn) {
      found->regions.back().on_comment = i;
      found->regions.back().end = begin;
      open = false;
    }
  }
  found->comments = i;
  uint64_t program_end = 0;
  if (uint16_t code = reader.Finish(&program_end)) return code;
  if (open) found->regions.back().end = program_end;
  return 0;
}

// Where a formatted text holds each region of its input, by the comments that bound it: from
// the end of its "off" comment to the start of its "on" comment, or to the end of the program
// text; and how many comments the formatted text has.
struct Span {
  uint64_t begin = 0;
  uint64_t end = 0;
};

uint16_t FindSpans(FileHandle& file, const TextRegions& input, std::vector<Span>* spans,
                   uint64_t* comments) {
  CommentReader reader(file);
  spans->assign(input.regions.size(), Span{});
  size_t r = 0;
  uint64_t i = 0, begin = 0, end = 0;
  Marker marker = Marker::kNone;
  for (; reader.Next(&begin, &end, &marker); ++i) {
    if (r == input.regions.size()) continue;
    if (i == input.regions[r].off_comment) (*spans)[r].begin = end;
    if (input.regions[r].on_comment == i) (*spans)[r++].end = begin;
  }
  *comments = i;
  uint64_t program_end = 0;
  if (uint16_t code = reader.Finish(&program_end)) return code;
  if (r < spans->size()) (*spans)[r].end = program_end;
  return 0;
}

constexpr uint64_t kToTheEnd = UINT64_MAX;

// Copies the bytes [from, to) of what `in` reads, which has read `*at` bytes (at most
// `from`), to `out`; `to` kToTheEnd: all the rest.
uint16_t CopyRange(FileHandle& in, uint64_t* at, uint64_t from, uint64_t to, FileHandle& out,
                   std::vector<char>& block) {
  while (*at < to) {
    uint64_t stop = *at < from ? from : to;
    size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), stop - *at));
    long got = in.Read(block.data(), want);
    if (got < 0) return static_cast<uint16_t>(-got);
    if (got == 0) return to == kToTheEnd ? 0 : kDiskReadError;  // shorter than it was
    if (*at >= from)
      if (uint16_t code = out.Write(block.data(), static_cast<size_t>(got))) return code;
    *at += static_cast<uint64_t>(got);
  }
  return 0;
}

// The formatted text that `formatted` opens, with the bytes of each region of the input
// (`input`, opened by `text`) in place of what the passes made of them, written to the handle
// that `make_out` gives. Comments pair up in order, as formatting never adds, drops or
// reorders one; where they do not, or there is no region, the formatted text stays as it is:
// `*written` is false then and nothing is written.
uint16_t WriteWithRegions(const TextRegions& input, const TextOpener& text,
                          const TextOpener& formatted, const TextOpener& make_out,
                          DiskInterface& disk, bool* written) {
  *written = false;
  if (input.regions.empty()) return 0;
  std::vector<Span> spans;
  uint64_t comments = 0;
  {
    std::unique_ptr<FileHandle> file = formatted();
    if (file == nullptr) return disk.IoResultOr(kDiskReadError);
    uint16_t code = FindSpans(*file, input, &spans, &comments);
    uint16_t closed = file->Close();
    if (uint16_t failed = code ? code : closed) return failed;
  }
  if (comments != input.comments) return 0;
  std::unique_ptr<FileHandle> from_text = text();
  std::unique_ptr<FileHandle> from_formatted = formatted();
  if (from_text == nullptr || from_formatted == nullptr) return disk.IoResultOr(kDiskReadError);
  std::unique_ptr<FileHandle> out = make_out();
  if (out == nullptr) return disk.IoResultOr(kDiskWriteError);
  *written = true;
  std::vector<char> block(1 << 16);
  uint64_t text_at = 0, formatted_at = 0, copied = 0;
  uint16_t code = 0;
  for (size_t r = 0; r < spans.size() && code == 0; ++r) {
    code = CopyRange(*from_formatted, &formatted_at, copied, spans[r].begin, *out, block);
    if (code == 0)
      code = CopyRange(*from_text, &text_at, input.regions[r].begin, input.regions[r].end, *out,
                       block);
    copied = spans[r].end;
  }
  if (code == 0) code = CopyRange(*from_formatted, &formatted_at, copied, kToTheEnd, *out, block);
  uint16_t closed = out->Close();
  uint16_t text_closed = from_text->Close();
  uint16_t formatted_closed = from_formatted->Close();
  return code ? code : closed ? closed : text_closed ? text_closed : formatted_closed;
}

// Whether the texts of two slots are equal, byte for byte.
uint16_t SameTexts(RunTexts& texts, Slot a, Slot b, bool* same) {
  std::unique_ptr<FileHandle> one = texts.Read(a);
  std::unique_ptr<FileHandle> other = texts.Read(b);
  if (one == nullptr || other == nullptr) return texts.disk().IoResultOr(kDiskReadError);
  uint16_t code = CompareStreams(*one, *other, same);
  uint16_t closed = one->Close();
  uint16_t other_closed = other->Close();
  return code ? code : closed ? closed : other_closed;
}

// The text of `from` copied to `to`.
uint16_t CopySlot(RunTexts& texts, Slot from, Slot to) {
  std::unique_ptr<FileHandle> in = texts.Read(from);
  if (in == nullptr) return texts.disk().IoResultOr(kDiskReadError);
  std::unique_ptr<FileHandle> out = texts.Create(to);
  if (out == nullptr) return texts.disk().IoResultOr(kDiskWriteError);
  uint16_t code = CopyJoined(*in, *out, nullptr, nullptr);
  uint16_t closed = out->Close();
  uint16_t read_closed = in->Close();
  return code ? code : closed ? closed : read_closed;
}

// The rounds of KeepRegions; the text that a round made is kept in kKept for the next.
uint16_t KeepRegionRounds(RunTexts& texts, const FormatOptions& options, const TextRegions& input) {
  auto read_input = [&] { return texts.ReadInput(); };
  auto read_current = [&] { return texts.Read(kCurrent); };
  auto make_next = [&] { return texts.Create(kFirst); };
  bool kept = false;  // a text was kept a round before
  for (int round = 1; round <= kMaxRuns; ++round) {
    bool written = false;
    if (uint16_t code =
            WriteWithRegions(input, read_input, read_current, make_next, texts.disk(), &written))
      return code;
    if (!written) return 0;
    bool same = false;
    if (uint16_t code = SameTexts(texts, kFirst, kCurrent, &same)) return code;
    if (same) return texts.Drop(kFirst);
    // Settling a text with its regions kept leads back to it: that text is the result.
    if (kept) {
      if (uint16_t code = SameTexts(texts, kFirst, kKept, &same)) return code;
      if (same) return texts.Advance();
    }
    if (uint16_t code = texts.Advance()) return code;
    bool given_back = false;
    if (uint16_t code = RunPasses(texts, options, &given_back)) return code;
    if (given_back) return 0;
    // Kept only now that another round may follow: most texts need none.
    if (uint16_t code = CopySlot(texts, kCurrent, kKept)) return code;
    kept = true;
    if (uint16_t code = texts.Advance()) return code;
    if (uint16_t code = Settle(texts, options)) return code;
  }
  return kTextUnsettled;
}

}  // namespace

void RegionMarkerScan::Feed(std::string_view block) {
  if (found_) return;
  constexpr size_t kKeep = kMarkerWord.size() - 1;
  std::string seam = carry_;
  seam.append(block.substr(0, kKeep));
  found_ = MayKeepRegions(seam) || MayKeepRegions(block);
  carry_.append(block.substr(block.size() > kKeep ? block.size() - kKeep : 0));
  carry_.erase(0, carry_.size() > kKeep ? carry_.size() - kKeep : 0);
}

bool MayKeepRegions(std::string_view text) {
  for (size_t at = text.find(':'); at != std::string_view::npos; at = text.find(':', at + 1))
    if (at >= 5 && EqualFolded(text.substr(at - 5, 6), kMarkerWord)) return true;
  return false;
}

std::string WithKeptRegions(std::string_view text, std::string_view formatted) {
  if (!MayKeepRegions(text)) return std::string(formatted);
  MemoryOnlyDisk disk;
  TextRegions input;
  std::unique_ptr<FileHandle> file = ViewReader(text);
  if (FindRegions(*file, &input) != 0) return std::string(formatted);
  std::string result;
  bool written = false;
  uint16_t code = WriteWithRegions(
      input, [text] { return ViewReader(text); }, [formatted] { return ViewReader(formatted); },
      [&result] { return MemoryWriter(&result); }, disk, &written);
  return code == 0 && written ? result : std::string(formatted);
}

uint16_t KeepRegions(RunTexts& texts, const FormatOptions& options) {
  if (!texts.MayKeepRegions()) return 0;
  TextRegions input;
  {
    std::unique_ptr<FileHandle> file = texts.ReadInput();
    if (file == nullptr) return texts.disk().IoResultOr(kDiskReadError);
    uint16_t code = FindRegions(*file, &input);
    uint16_t closed = file->Close();
    if (uint16_t failed = code ? code : closed) return failed;
  }
  uint16_t code = KeepRegionRounds(texts, options, input);
  uint16_t dropped = texts.Drop(kKept);
  return code ? code : dropped;
}

}  // namespace korva
