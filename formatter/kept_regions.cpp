#include "formatter/kept_regions.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/char_sets.h"
#include "common/error_codes.h"
#include "formatter/fixed_point.h"
#include "formatter/pascal_lexer.h"
#include "formatter/run_texts.h"

namespace korva {

namespace {

constexpr std::string_view kMarkerWord = "korva:";

enum class Marker { kNone, kOff, kOn };

// A region of a text: its comments counted from 0, and its bytes.
struct Region {
  size_t off_comment = 0;  // the "off" comment
  size_t begin = 0;        // just after it
  std::optional<size_t> on_comment;
  size_t end = 0;  // where the "on" comment begins, or the end of the program text
};

// Where one comment of a text stands.
struct CommentSpan {
  size_t begin = 0;
  size_t end = 0;
};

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

// The end of the program text: its first Ctrl-Z, where the lexer stops too.
size_t ProgramEnd(std::string_view text) {
  return std::min(text.find(kEndOfFile), text.size());
}

// Every comment of `text`, in order (a directive is none).
std::vector<CommentSpan> Comments(std::string_view text) {
  TokenOptions options;
  options.fold_concatenation = true;
  options.keep_spelling = false;
  PascalLexer lexer(text, options);
  std::vector<CommentSpan> comments;
  RawToken token;
  while (lexer.NextRaw(token)) {
    if (token.kind != TokenKind::kComment) continue;
    size_t begin = static_cast<size_t>(token.spelling.data() - text.data());
    comments.push_back({begin, begin + token.spelling.size()});
  }
  return comments;
}

// The regions of `text`: an "off" opens one, the next "on" closes it; an "on" outside a
// region and an "off" inside one are plain comments.
std::vector<Region> Regions(std::string_view text, const std::vector<CommentSpan>& comments) {
  std::vector<Region> regions;
  bool open = false;
  for (size_t i = 0; i < comments.size(); ++i) {
    Marker marker = MarkerOf(text.substr(comments[i].begin, comments[i].end - comments[i].begin));
    if (!open && marker == Marker::kOff) {
      regions.push_back({i, comments[i].end, std::nullopt, ProgramEnd(text)});
      open = true;
    } else if (open && marker == Marker::kOn) {
      regions.back().on_comment = i;
      regions.back().end = comments[i].begin;
      open = false;
    }
  }
  return regions;
}

uint16_t ReadWhole(std::unique_ptr<FileHandle> file, DiskInterface& disk, std::string* text) {
  if (file == nullptr) return disk.IoResultOr(kDiskReadError);
  text->clear();
  char block[1 << 15];
  long got;
  while ((got = file->Read(block, sizeof block)) > 0) text->append(block, static_cast<size_t>(got));
  uint16_t closed = file->Close();
  return got < 0 ? static_cast<uint16_t>(-got) : closed;
}

// `text` becomes the current text of `texts`.
uint16_t MakeCurrent(RunTexts& texts, const std::string& text) {
  std::unique_ptr<FileHandle> out = texts.Create(kFirst);
  if (out == nullptr) return texts.disk().IoResultOr(kDiskWriteError);
  uint16_t written = out->Write(text.data(), text.size());
  uint16_t closed = out->Close();
  if (uint16_t code = written ? written : closed) return code;
  return texts.Advance();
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
  std::vector<CommentSpan> own = Comments(text);
  std::vector<Region> regions = Regions(text, own);
  if (regions.empty()) return std::string(formatted);
  std::vector<CommentSpan> comments = Comments(formatted);
  if (comments.size() != own.size()) return std::string(formatted);
  std::string result;
  result.reserve(formatted.size());
  size_t copied = 0;  // of `formatted`
  for (const Region& region : regions) {
    size_t begin = comments[region.off_comment].end;
    size_t end = region.on_comment ? comments[*region.on_comment].begin : ProgramEnd(formatted);
    result.append(formatted.substr(copied, begin - copied));
    result.append(text.substr(region.begin, region.end - region.begin));
    copied = end;
  }
  return result.append(formatted.substr(copied));
}

uint16_t KeepRegions(RunTexts& texts, const FormatOptions& options) {
  if (!texts.MayKeepRegions()) return 0;
  DiskInterface& disk = texts.disk();
  std::string input;
  std::string current;
  std::string kept;  // the last text with the regions put back
  if (uint16_t code = ReadWhole(texts.ReadInput(), disk, &input)) return code;
  for (int round = 1; round <= kMaxRuns; ++round) {
    if (uint16_t code = ReadWhole(texts.Read(kCurrent), disk, &current)) return code;
    std::string next = WithKeptRegions(input, current);
    if (next == current) return 0;
    // Settling a text with its regions kept leads back to it: that text is the result.
    if (next == kept) return MakeCurrent(texts, kept);
    kept = std::move(next);
    if (uint16_t code = MakeCurrent(texts, kept)) return code;
    bool given_back = false;
    if (uint16_t code = RunPasses(texts, options, &given_back)) return code;
    if (given_back) return 0;
    if (uint16_t code = texts.Advance()) return code;
    if (uint16_t code = Settle(texts, options)) return code;
  }
  return kTextUnsettled;
}

}  // namespace korva
