#include "formatter/text_tail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/char_sets.h"
#include "common/chunk_size.h"
#include "formatter/pascal_lexer.h"

namespace korva {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr TokenOptions kPlainTokens{.keep_spelling = false};

bool IsEnd(const RawToken& token, const PascalLexer& lexer) {
  std::string_view s = token.spelling;
  return token.kind == TokenKind::kIdentifier && s.size() == 3 && !lexer.LastWasLabel() &&
         (s[0] | 0x20) == 'e' && (s[1] | 0x20) == 'n' && (s[2] | 0x20) == 'd';
}

// Reads on to the full stop after the closing END; the offset right after it, or kNone
// when the text up to its first Ctrl-Z has none. `*limit`, when given, follows the end of
// each token read, so that the text before it can be handed on meanwhile.
class ClosingEndFinder {
 public:
  // One more token; false once the search is over.
  bool Step(PascalLexer& lexer) {
    RawToken token;
    if (!lexer.NextRaw(token)) return false;
    // A comment, "..", or anything else between END and the full stop makes it none.
    if (after_end_ && token.kind == TokenKind::kSymbol && token.spelling == ".") {
      found_ = lexer.Offset();
      return false;
    }
    after_end_ = IsEnd(token, lexer);
    return true;
  }
  size_t found() const { return found_; }

 private:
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

// Hands what the lexer reads on to the reader that keeps it for the passes.
class Recorder : public FileHandle {
 public:
  Recorder(FileHandle& source, std::string& record) : source_(source), record_(record) {}
  long Read(char* buf, size_t n) override {
    long got = source_.Read(buf, n);
    if (got > 0) record_.append(buf, static_cast<size_t>(got));
    return got;
  }
  uint16_t Write(const char*, size_t) override { return 0; }
  uint16_t Close() override { return 0; }

 private:
  FileHandle& source_;
  std::string& record_;
};

// Reads the source as SplitText cuts it, streaming: the guard's lexer runs ahead of the
// pass by a token, looking for the closing END; once the search is over, the rest of the
// file is read at once, and the passes get what SplitText leaves them.
class ProgramReader : public FileHandle {
 public:
  ProgramReader(std::unique_ptr<FileHandle> source, std::string* notes, std::string* tail)
      : source_(std::move(source)),
        recorder_(*source_, record_),
        lexer_(recorder_, window_, kPlainTokens),
        notes_(notes),
        tail_(tail) {}

  long Read(char* buf, size_t n) override {
    while (searching_ && limit_ - handed_ < n) Search();
    size_t count = std::min(n, limit_ - handed_);
    if (count == 0) return error_ != 0 ? -static_cast<long>(error_) : 0;
    std::memcpy(buf, record_.data() + (handed_ - dropped_), count);
    handed_ += count;
    // What the pass has is no longer needed.
    if (handed_ - dropped_ >= kChunkSize) {
      record_.erase(0, handed_ - dropped_);
      dropped_ = handed_;
    }
    return static_cast<long>(count);
  }
  FileStamp Stamp() override { return source_->Stamp(); }
  uint16_t Write(const char* buf, size_t n) override { return source_->Write(buf, n); }
  uint16_t Close() override { return source_->Close(); }

 private:
  void Search() {
    if (finder_.Step(lexer_)) {
      limit_ = lexer_.Offset();
      return;
    }
    searching_ = false;
    error_ = lexer_.ReadError();
    if (error_ == 0) ReadRest();
    size_t from = finder_.found() != kNone ? finder_.found() : lexer_.Offset();
    RestParts rest =
        CutRest(std::string_view(record_).substr(from - dropped_), from == finder_.found());
    limit_ = from + rest.program;
    notes_->assign(rest.notes);
    tail_->assign(rest.tail);
  }
  void ReadRest() {
    char buffer[kChunkSize];
    long got;
    while ((got = source_->Read(buffer, sizeof buffer)) > 0)
      record_.append(buffer, static_cast<size_t>(got));
    if (got < 0) error_ = static_cast<uint16_t>(-got);
  }

  std::unique_ptr<FileHandle> source_;
  std::string record_;  // the source from offset `dropped_` on, as far as it was read
  Recorder recorder_;
  std::vector<char> window_;
  PascalLexer lexer_;
  ClosingEndFinder finder_;
  std::string* notes_;
  std::string* tail_;
  bool searching_ = true;
  size_t dropped_ = 0;
  size_t handed_ = 0;  // offsets in the source
  size_t limit_ = 0;   // what may be handed on so far
  uint16_t error_ = 0;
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
  return {text.substr(0, from + rest.program), rest.notes, rest.tail};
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

std::unique_ptr<FileHandle> ProgramPart(std::unique_ptr<FileHandle> source, std::string* notes,
                                        std::string* tail) {
  return std::make_unique<ProgramReader>(std::move(source), notes, tail);
}

}  // namespace korva
