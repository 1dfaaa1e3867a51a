#include "formatter/text_tail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/char_sets.h"
#include "common/chunk_size.h"
#include "formatter/dialect.h"
#include "formatter/pascal_lexer.h"

namespace korva {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr TokenOptions kPlainTokens{.keep_spelling = false, .skim_comments = true};

bool IsEnd(const RawToken& token, const PascalLexer& lexer) {
  std::string_view s = token.spelling;
  return token.kind == TokenKind::kIdentifier && s.size() == 3 && !lexer.LastWasLabel() &&
         (s[0] | 0x20) == 'e' && (s[1] | 0x20) == 'n' && (s[2] | 0x20) == 'd';
}

// Reads on to the full stop after the closing END; the offset right after it, or kNone
// when the text up to its first Ctrl-Z has none. The dialect's first mark is looked for in
// the same tokens.
class ClosingEndFinder {
 public:
  // One more token; false once the search is over.
  bool Step(PascalLexer& lexer) {
    RawToken token;
    if (!lexer.NextRaw(token)) return false;
    marks_.See(token, lexer);
    // A comment, "..", or anything else between END and the full stop makes it none.
    if (after_end_ && token.kind == TokenKind::kSymbol && token.spelling == ".") {
      found_ = lexer.Offset();
      return false;
    }
    after_end_ = IsEnd(token, lexer);
    return true;
  }
  size_t found() const { return found_; }
  bool later_dialect() const { return marks_.later(); }

 private:
  DialectMarks marks_;
  bool after_end_ = false;
  size_t found_ = kNone;
};

// What follows the place where the closing END was looked for: `rest` begins right after
// its full stop when `closing`, else at the first Ctrl-Z or the end of the text.
struct RestParts {
  size_t program;  // how much of `rest` the passes still read
  std::string_view notes;
  std::string_view tail;
};

RestParts CutRest(std::string_view rest, bool closing) {
  size_t ctrl_z = rest.find(kEndOfFile);
  size_t tail = ctrl_z == kNone ? kNone : rest.find_first_not_of(kEndOfFile, ctrl_z);
  size_t kept = tail == kNone ? rest.size() : ctrl_z + 1;
  std::string_view tail_text = tail == kNone ? std::string_view() : rest.substr(tail);
  bool notes = closing && rest.substr(0, ctrl_z).find_first_not_of(" \t\r\n") != kNone;
  if (notes) return {0, rest.substr(0, kept), tail_text};
  return {kept, {}, tail_text};
}

// Hands on what `source` reads, and follows in it what the cuts need beyond the closing END:
// the first Ctrl-Z, the first other character after it, and the last character before it
// that is not white space.
class CutScan : public FileHandle {
 public:
  explicit CutScan(FileHandle& source) : source_(source) {}
  long Read(char* buf, size_t n) override {
    long got = source_.Read(buf, n);
    if (got > 0) Follow(std::string_view(buf, static_cast<size_t>(got)));
    return got;
  }
  uint16_t Write(const char*, size_t) override { return 0; }
  uint16_t Close() override { return 0; }

  // Reads the source on to its end; 0 or the code of a failed read.
  uint16_t ReadToEnd() {
    char buffer[kChunkSize];
    long got;
    while ((got = Read(buffer, sizeof buffer)) > 0) {
    }
    return got < 0 ? static_cast<uint16_t>(-got) : 0;
  }
  int64_t size() const { return size_; }
  int64_t first_z() const { return first_z_; }      // -1: none
  int64_t tail() const { return tail_; }            // -1: none
  int64_t last_text() const { return last_text_; }  // -1: none
  int64_t first_nul() const { return first_nul_; }  // -1: none

 private:
  void Follow(std::string_view block) {
    if (first_nul_ < 0)
      if (size_t nul = block.find('\0'); nul != kNone)
        first_nul_ = size_ + static_cast<int64_t>(nul);
    size_t from = 0;
    if (first_z_ < 0) {
      size_t z = block.find(kEndOfFile);
      size_t text = block.substr(0, z).find_last_not_of(" \t\r\n");
      if (text != kNone) last_text_ = size_ + static_cast<int64_t>(text);
      if (z != kNone) first_z_ = size_ + static_cast<int64_t>(z);
      from = z == kNone ? block.size() : z + 1;
    }
    if (first_z_ >= 0 && tail_ < 0)
      if (size_t t = block.find_first_not_of(kEndOfFile, from); t != kNone)
        tail_ = size_ + static_cast<int64_t>(t);
    size_ += static_cast<int64_t>(block.size());
  }

  FileHandle& source_;
  int64_t size_ = 0;
  int64_t first_z_ = -1;
  int64_t tail_ = -1;
  int64_t last_text_ = -1;
  int64_t first_nul_ = -1;
};

}  // namespace

TextParts SplitAtTail(std::string_view text) {
  size_t first = text.find(kEndOfFile);
  if (first == std::string_view::npos) return {text, {}, {}};
  size_t tail = text.find_first_not_of(kEndOfFile, first);
  if (tail == std::string_view::npos) return {text, {}, {}};
  return {text.substr(0, first + 1), {}, text.substr(tail)};
}

TextParts SplitText(std::string_view text) {
  PascalLexer lexer(text, kPlainTokens);
  ClosingEndFinder finder;
  while (finder.Step(lexer)) {
  }
  bool closing = finder.found() != kNone;
  size_t from = closing ? finder.found() : 0;
  RestParts rest = CutRest(text.substr(from), closing);
  return {text.substr(0, from + rest.program), rest.notes, rest.tail, finder.later_dialect()};
}

std::string WithTail(std::string formatted, std::string_view tail) {
  if (tail.empty()) return formatted;
  if (formatted.empty() || formatted.back() != kEndOfFile) formatted += kEndOfFile;
  return formatted.append(tail);
}

std::string Joined(std::string formatted, const TextParts& parts) {
  // The passes end the text with a Ctrl-Z where it ends for them; the notes go on.
  if (!parts.notes.empty() && !formatted.empty() && formatted.back() == kEndOfFile)
    formatted.pop_back();
  return WithTail(std::move(formatted.append(parts.notes)), parts.tail);
}

uint16_t FindCuts(FileHandle& source, TextCuts* cuts) {
  CutScan scan(source);
  std::vector<char> window;
  PascalLexer lexer(scan, window, kPlainTokens);
  ClosingEndFinder finder;
  while (finder.Step(lexer)) {
    // What the search has passed is program text: with a NUL byte there, the rest of a binary
    // file need not be read.
    if (scan.first_nul() >= 0 && scan.first_nul() < static_cast<int64_t>(lexer.Offset())) {
      cuts->holds_nul = true;
      return 0;
    }
  }
  if (uint16_t code = lexer.ReadError()) return code;
  if (uint16_t code = scan.ReadToEnd()) return code;
  // As CutRest cuts what follows the place where the closing END was looked for.
  bool closing = finder.found() != kNone;
  int64_t from = closing ? static_cast<int64_t>(finder.found()) : 0;
  int64_t kept_end = scan.tail() >= 0 ? scan.first_z() + 1 : scan.size();
  bool notes = closing && scan.last_text() >= from;
  cuts->program = notes ? from : kept_end;
  cuts->notes_end = kept_end;
  cuts->tail = scan.tail() >= 0 ? scan.tail() : scan.size();
  cuts->size = scan.size();
  cuts->holds_nul = scan.first_nul() >= 0 && scan.first_nul() < cuts->program;
  cuts->later_dialect = finder.later_dialect();
  return 0;
}

}  // namespace korva
