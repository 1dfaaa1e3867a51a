// The tokens of a Pascal text as a compiler reads them: Turbo Pascal's, and the forms of
// later compilers that Korva also reads ("//" comments, "+=" and its kin, "%" and "&"
// numbers, "&" escaped identifiers). Comparing the tokens of a text before and after
// formatting shows that formatting did not change the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/text_window.h"

namespace korva {

enum class TokenKind : uint8_t {
  kIdentifier,
  kNumber,
  kString,
  kComment,
  kDirective,  // "{$...}" or "(*$...*)"
  kSymbol,
  kLineBreak,  // inside an ASM block, where a line break ends a statement
};

struct Token {
  TokenKind kind = TokenKind::kSymbol;
  // The compared form: identifiers and numbers in capitals; a string as the characters it
  // stands for; a comment or directive with each run of white space folded to one blank
  // (of a string, comment or directive only its first DecodedText::kKeptBytes).
  std::string text;
  std::string spelling;  // the token as written (only with TokenOptions::keep_spelling)
  size_t line = 1;       // the line where it begins, counted from 1

  bool operator==(const Token& other) const { return kind == other.kind && text == other.text; }
};

struct TokenOptions {
  // 'ab' + 'cd' reads as the one string 'abcd', as line wrapping cuts a long literal.
  bool fold_concatenation = false;
  // Comments compare without any white space, as line wrapping may cut a comment at any
  // break character ("{a,b}" and "{a,\r\n  b}" are then equal). Directives keep one blank
  // between their words.
  bool drop_comment_blanks = false;
  // Tokens carry their spelling.
  bool keep_spelling = true;
  // A string's, comment's or directive's compared text is kept whole, not only its first
  // DecodedText::kKeptBytes (PascalTokens, whose tokens hold every text anyway).
  bool whole_text = false;
  // A comment's compared text is its opener alone ("{", "(*" or "//"): its body is passed
  // over a block at a time, for a reader that needs only where tokens are and of what kind
  // (the cut at the closing END, the dialect's marks). A directive is read whole.
  bool skim_comments = false;
};

// A token as the lexer reads it, before any copy: what the comparisons need.
struct RawToken {
  TokenKind kind = TokenKind::kSymbol;
  // Valid until the lexer reads on; of a long string or comment read from a file only its
  // end (its compared text is Decoded()).
  std::string_view spelling;
  size_t line = 1;
  uint64_t begin = 0;  // how many characters of the text lie before it
};

// The compared text of a string, comment or directive: its first bytes as they are, up to a
// bound, and of the rest its length and a digest, so that a token of any length costs bounded
// memory. Texts that differ beyond the kept bytes compare equal only where the digest misses
// the difference, which a refusal's line is all that could show.
class DecodedText {
 public:
  static constexpr size_t kKeptBytes = size_t{1} << 16;

  // Keeps the first `kept` bytes.
  explicit DecodedText(size_t kept = kKeptBytes) : limit_(kept) {}

  void clear() {
    kept_.clear();
    size_ = 0;
    digest_ = kDigestSeed;
  }
  void push_back(char c) {
    if (size_ < limit_)
      kept_.push_back(c);
    else
      digest_ = (digest_ ^ static_cast<uint8_t>(c)) * kDigestPrime;
    ++size_;
  }
  void append(std::string_view text);
  void assign(std::string_view text) {
    clear();
    append(text);
  }
  uint64_t size() const { return size_; }
  // The kept bytes: the whole text, unless it is longer.
  std::string_view kept() const { return kept_; }
  bool operator==(const DecodedText& other) const {
    return size_ == other.size_ && digest_ == other.digest_ && kept_ == other.kept_;
  }

 private:
  // FNV-1a over the bytes beyond the kept ones.
  static constexpr uint64_t kDigestSeed = 0xcbf29ce484222325ull;
  static constexpr uint64_t kDigestPrime = 0x100000001b3ull;

  size_t limit_;
  std::string kept_;
  uint64_t size_ = 0;
  uint64_t digest_ = kDigestSeed;
};

// Reads the tokens of a text, one at a time, up to its first Ctrl-Z. A literal ends at its
// closing quote or at the end of its line; a run of literals and control characters
// ('a'#13'b', #13#10, 'a'^M) is one string; "(*" ends only at a later "*)", so "(*)" opens a
// comment. A word directly after "@" is a label and one after "&" an escaped identifier:
// neither opens nor closes an ASM block.
class PascalLexer {
 public:
  PascalLexer(std::string_view text, const TokenOptions& options)
      : window_(text), options_(options), decoded_(KeptBytes(options)) {}
  // Over what `source` reads; `buffer` holds the window (see TextWindow).
  PascalLexer(FileHandle& source, std::vector<char>& buffer, const TokenOptions& options)
      : window_(source, buffer), options_(options), decoded_(KeptBytes(options)) {}

  // The next token; false at the end of the text.
  bool Next(Token& token);
  // The same without copies: a word or number compares by its spelling, letters without
  // regard to case; a string, comment or directive by Decoded(). Valid until the next call.
  bool NextRaw(RawToken& token);
  // The compared text of the last string, comment or directive.
  const DecodedText& Decoded() const { return decoded_; }
  // The DOS code of a failed read of the source, or 0.
  uint16_t ReadError() const { return window_.ReadError(); }
  // How many characters of the text lie before the character after the last token read.
  size_t Offset() const { return window_.Offset(); }
  // The last word read follows "@" directly: an assembler label.
  bool LastWasLabel() const { return label_; }
  // The line of the first literal read so far that its line ends before its closing quote,
  // or 0.
  size_t OpenLiteralLine() const { return open_literal_line_; }

 private:
  static size_t KeptBytes(const TokenOptions& options) {
    return options.whole_text ? SIZE_MAX : DecodedText::kKeptBytes;
  }
  // The characters readable from the current one, and how many of them a long string or
  // comment takes at a time: all but the last, so that the one after each stays readable.
  struct Part {
    const char* p;
    size_t readable;
    size_t n;
  };
  Part NextPart();
  bool Scan(RawToken& token);
  bool SkipBlanks();  // true when it skipped any
  void NoteLineBreak();
  void NoteLineBreaks(size_t count);  // count > 0
  TokenKind ScanToken();
  TokenKind ScanIdentifier(size_t prefix);
  TokenKind ScanNumber();
  void ScanExponent();
  TokenKind ScanString(DecodedText& text);
  bool ScanStringPart(DecodedText& text, bool first);
  void ScanQuoted(DecodedText& text);
  void ScanCharCode(DecodedText& text);
  bool ContinuesConcatenation();
  size_t LiteralAfterPlus(size_t from);
  size_t LiteralRunEnd(size_t from);
  bool IndexFollows(size_t from);
  TokenKind ScanComment(DecodedText& text, size_t opener, std::string_view closer);
  void SkimCommentBody(std::string_view closer);
  TokenKind ScanSymbol();
  void NoteWord(std::string_view word);
  void LineBreakAt(size_t ahead);

  TextWindow window_;
  const TokenOptions& options_;
  size_t line_ = 1;
  bool in_asm_ = false;
  bool after_at_ = false;       // the last token was an "@" (a label may follow)
  bool label_ = false;          // the word being read follows "@" directly
  bool closed_asm_ = false;     // the last word was the END of an ASM block
  bool break_pending_ = false;  // a line break inside an ASM block, not yet handed out
  size_t break_line_ = 0;
  bool queued_ = false;  // `queue_` holds the token that the line break went before
  RawToken queue_;
  size_t open_literal_line_ = 0;
  DecodedText decoded_;
};

// True when the two raw tokens, of `a` and of `b`, are the same token.
bool SameToken(const RawToken& x, const PascalLexer& a, const RawToken& y, const PascalLexer& b);

// Reads both lexers in step up to the first token that differs, or one text ending before
// the other: 0 when there is none, else the line of `a` where they part.
size_t FirstParting(PascalLexer& a, PascalLexer& b);

// All tokens of `text`.
std::vector<Token> PascalTokens(std::string_view text, const TokenOptions& options = {});

}  // namespace korva
