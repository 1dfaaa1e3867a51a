#include "formatter/token_guard.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/char_sets.h"
#include "common/thread_scratch.h"
#include "formatter/pascal_lexer.h"
#include "formatter/text_window.h"

namespace korva {

namespace {

// The canonical form of a token: a tag, then its compared text. Words and numbers are their
// letters in capitals, which hold no tag byte, so the next tag ends them; a symbol's tag says
// how many characters follow; strings, comments and directives, which may hold any byte, go
// out as they are read, each zero byte as 0 1, and end with 0 0, so that a token of any
// length streams. So two canonical strings are equal exactly when their tokens are.
enum Tag : char {
  kWordTag = 1,
  kNumberTag,
  kSymbol1Tag,
  kSymbol2Tag,
  kStringTag,
  kCommentTag,
  kDirectiveTag,
  kBreakTag,  // a line break inside an ASM block, where it ends a statement
};

// The end of a counted token's text, and the escape of a zero byte in it.
constexpr char kEscape = 0;
constexpr char kCountedEnd = 0;
constexpr char kEscapedZero = 1;
// The characters of a counted token that go out at a time: a long comment or literal
// streams through the window and the canonical text in parts of this size.
constexpr size_t kPart = 1 << 12;

// What a character can begin, looked up once per token.
enum CharClass : uint8_t {
  kSymbolStart,  // a symbol whatever follows (also bytes above 127)
  kBlank,        // blank or tab
  kLineEnd,      // CR or LF
  kLetter,       // a letter or "_": a word
  kDigit,        // a number
  kMaybe,        // "{", "(", "/", "'", "#", "$", "%", "&": the next characters decide
  kEnd,          // Ctrl-Z: nothing after it is program text
};

constexpr auto kClasses = [] {
  std::array<CharClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    classes[c] = letter                     ? kLetter
                 : (c >= '0' && c <= '9')   ? kDigit
                 : (c == ' ' || c == '\t')  ? kBlank
                 : (c == '\r' || c == '\n') ? kLineEnd
                 : c == kEndOfFile          ? kEnd
                                            : kSymbolStart;
  }
  for (char c : std::string_view("{(/'#$%&")) classes[static_cast<uint8_t>(c)] = kMaybe;
  return classes;
}();

using CharSet = std::array<bool, 256>;

constexpr CharSet SetOf(std::string_view members, bool letters = false, bool digits = false) {
  CharSet set{};
  for (char c : members) set[static_cast<uint8_t>(c)] = true;
  for (int c = 0; c < 256; ++c) {
    if (letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) set[c] = true;
    if (digits && c >= '0' && c <= '9') set[c] = true;
  }
  return set;
}

constexpr CharSet kWordChars = SetOf("", true, true);
constexpr CharSet kDigits = SetOf("0123456789");
constexpr CharSet kHexDigits = SetOf("0123456789ABCDEFabcdef");
constexpr CharSet kOctalDigits = SetOf("01234567");
constexpr CharSet kBinaryDigits = SetOf("01");
constexpr CharSet kBlanks = SetOf(" \t");
constexpr CharSet kWhite = SetOf(" \t\r\n");
constexpr CharSet kQuotedStops = SetOf("'\r\n\x1a");

// The symbols of two characters, by their first and second.
constexpr auto kTwoCharSymbols = [] {
  std::array<std::array<bool, 256>, 256> pairs{};
  for (std::string_view pair :
       {":=", "<=", "<>", "<<", ">=", "><", ">>", "..", ".)", "(.", "+=", "-=", "*=", "**", "/="})
    pairs[static_cast<uint8_t>(pair[0])][static_cast<uint8_t>(pair[1])] = true;
  return pairs;
}();

constexpr auto kCapitals = [] {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c)
    upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}();

bool In(const CharSet& set, char c) {
  return set[static_cast<uint8_t>(c)];
}

// The digits that follow a base sign ("$" hexadecimal, "%" binary, "&" octal), or null.
const CharSet* DigitsOf(char sign) {
  return sign == '$'   ? &kHexDigits
         : sign == '%' ? &kBinaryDigits
         : sign == '&' ? &kOctalDigits
                       : nullptr;
}

// "#" with these two characters after it begins a character code.
bool OpensCharCode(char first, char second) {
  if (In(kDigits, first)) return true;
  const CharSet* digits = DigitsOf(first);
  return digits != nullptr && In(*digits, second);
}

// What FastTokens keeps readable beyond the current character: the longest word or number
// it takes is shorter than half of it, so that 16 characters at a time may be read past it.
constexpr size_t kMargin = 96;

#if defined(__SSE2__)
// The bytes among 16 that lie in [low, low + span], as all ones: x - low <= span exactly
// when max(x - low, span) == span, unsigned.
__m128i InRange16(__m128i v, char low, char span) {
  __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(low));
  __m128i limit = _mm_set1_epi8(span);
  return _mm_cmpeq_epi8(_mm_max_epu8(t, limit), limit);
}

__m128i Load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
#endif

// The word characters from `from` on, up to kMargin / 2 (then at least that many), written
// to `to` in capitals as they are found; `to` has room for 16 more than it gets.
size_t CopyWord(char* to, const char* from) {
#if defined(__SSE2__)
  for (size_t done = 0; done < kMargin / 2; done += 16) {
    __m128i v = Load16(from + done);
    __m128i lower = InRange16(v, 'a', 25);
    __m128i word =
        _mm_or_si128(_mm_or_si128(lower, InRange16(v, 'A', 25)),
                     _mm_or_si128(InRange16(v, '0', 9), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done),
                     _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(word));
    if (mask != 0xFFFF) return done + static_cast<size_t>(std::countr_one(mask));
  }
  return kMargin / 2;
#else
  size_t n = 0;
  for (; n < kMargin / 2 && In(kWordChars, from[n]); ++n)
    to[n] = kCapitals[static_cast<uint8_t>(from[n])];
  return n;
#endif
}

size_t DigitLength(const char* at) {
  size_t n = 0;
  while (n < kMargin / 2 && In(kDigits, at[n])) ++n;
  return n;
}

// The blanks and tabs from `at` on, up to kMargin / 2.
size_t BlankLength(const char* at) {
#if defined(__SSE2__)
  for (size_t done = 0; done < kMargin / 2; done += 16) {
    __m128i v = Load16(at + done);
    int blank = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
    if (blank != 0xFFFF)
      return done + static_cast<size_t>(std::countr_one(static_cast<unsigned>(blank)));
  }
  return kMargin / 2;
#else
  size_t n = 0;
  while (n < kMargin / 2 && (at[n] == ' ' || at[n] == '\t')) ++n;
  return n;
#endif
}

// Writes the `length` characters at `from` in capitals to `to`, which has room for 16 more;
// `from` must be readable up to the next multiple of 16.
void CopyCapitals(char* to, const char* from, size_t length) {
#if defined(__SSE2__)
  for (size_t done = 0; done < length; done += 16) {
    __m128i v = Load16(from + done);
    __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('a'));
    __m128i limit = _mm_set1_epi8(25);
    __m128i lower = _mm_cmpeq_epi8(_mm_max_epu8(t, limit), limit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done),
                     _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
  }
#else
  for (size_t i = 0; i < length; ++i) to[i] = kCapitals[static_cast<uint8_t>(from[i])];
#endif
}

#if defined(__SSE2__)
// The body of a comment (no directive) from p[i] on, 16 characters at a time while 32 are
// readable: the characters that are not white space go to `*at` (which has room for 16 more
// than it gets), up to the first that may end the body or needs its escape (the first of the
// closer, Ctrl-Z, a line end of a "//" comment, a zero byte). Returns where it stopped.
size_t CopyCommentBody(const char* p, size_t i, size_t n, size_t readable, char closer, bool line,
                       char*& at) {
  const __m128i closes = _mm_set1_epi8(line ? kEndOfFile : closer);
  while (i + 16 <= n && i + 32 <= readable) {
    __m128i v = Load16(p + i);
    __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
    __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, closes), _mm_cmpeq_epi8(v, _mm_set1_epi8(kEndOfFile))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if (line) stop = _mm_or_si128(stop, _mm_or_si128(cr, lf));
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    unsigned white =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, _mm_or_si128(cr, lf))));
    unsigned keep = ~white & (stops != 0 ? (1u << std::countr_zero(stops)) - 1 : 0xFFFFu);
    // Each run of kept characters goes out as one copy of 16, of which the run's length counts.
    while (keep != 0) {
      int from = std::countr_zero(keep);
      int run = std::countr_one(keep >> from);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), Load16(p + i + from));
      at += run;
      keep &= ~(((1u << run) - 1) << from);
    }
    if (stops != 0) return i + static_cast<size_t>(std::countr_zero(stops));
    i += 16;
  }
  return i;
}
#endif

// A growing byte string whose front is consumed: the canonical text of one side, from the
// first byte not yet compared.
class CanonicalText {
 public:
  size_t size() const { return end_ - begin_; }
  const char* data() const { return bytes_.data() + begin_; }
  void Consume(size_t n) { begin_ += n; }
  // Room for `n` more bytes at the end; the caller writes them and calls Commit.
  char* Room(size_t n) {
    if (begin_ > 0 && begin_ == end_) begin_ = end_ = 0;
    if (end_ + n > bytes_.size()) {
      // The compared front gives way first.
      std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      if (end_ + n > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), end_ + n));
    }
    return bytes_.data() + end_;
  }
  void Commit(char* last) { end_ = static_cast<size_t>(last - bytes_.data()); }
  // Puts `tag` before the last bytes, from the one that size() counted when it was `at`.
  void InsertBefore(size_t at, char tag) {
    Room(1);
    char* from = bytes_.data() + begin_ + at;
    std::memmove(from + 1, from, end_ - begin_ - at);
    *from = tag;
    ++end_;
  }

 private:
  std::vector<char> bytes_ = std::vector<char>(1 << 15);
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Reads a text as the compiler does and writes its tokens in canonical form.
class CanonicalScanner {
 public:
  explicit CanonicalScanner(TextWindow& window) : window_(window) {}

  // Appends tokens to `out` until it holds at least `want` bytes; false once the text ended.
  // A long string or comment goes out in parts, from one call to the next.
  bool Fill(CanonicalText& out, size_t want);

 private:
  // The counted token being read, when it did not fit into one call.
  enum class Open : uint8_t { kNone, kComment, kDirective, kLineComment, kString };

  void FastTokens(CanonicalText& out, size_t want);
  bool SkipWhite();  // true when it skipped any
  void Word(CanonicalText& out, size_t prefix, bool label);
  void NoteWord(const char* word);
  void Number(CanonicalText& out);
  void Symbol(CanonicalText& out);
  void Literal(CanonicalText& out, size_t want);
  bool StringOn(CanonicalText& out, size_t want);
  bool QuotedOn(CanonicalText& out, size_t want);
  bool ConcatenationFollows();
  size_t LiteralAfterPlus(size_t from);
  size_t LiteralRunEnd(size_t from);
  bool IndexFollows(size_t from);
  void Comment(CanonicalText& out, size_t want, size_t opener, std::string_view closer);
  bool CommentOn(CanonicalText& out, size_t want);
  bool ContinueOpen(CanonicalText& out, size_t want);
  void Token(CanonicalText& out, size_t want, char c, bool label);
  void Spelled(CanonicalText& out, Tag tag, size_t length);
  void Put(CanonicalText& out, std::string_view text);
  void EndCounted(CanonicalText& out);

  TextWindow& window_;
  bool in_asm_ = false;
  bool after_at_ = false;
  bool closed_asm_ = false;
  bool break_pending_ = false;
  Open open_ = Open::kNone;
  std::string_view closer_;  // of the open comment
  bool blank_ = false;       // white space before the next character of an open directive
  bool in_quoted_ = false;   // the open string is inside a quoted literal
  bool first_part_ = false;  // the open string has no part yet
};

bool CanonicalScanner::Fill(CanonicalText& out, size_t want) {
  for (;;) {
    if (open_ != Open::kNone && !ContinueOpen(out, want)) return true;
    if (window_.Readable() > kMargin) FastTokens(out, want);
    if (out.size() >= want) return true;
    // One blank and then no further white space is the commonest gap by far.
    bool blanks;
    char c = window_.Peek();
    if (c == ' ' && !In(kWhite, window_.Peek(1))) {
      window_.Skip(1);
      blanks = true;
    } else {
      blanks = In(kWhite, c) && SkipWhite();
    }
    c = window_.Peek();
    if (c == kEndOfFile) return false;
    window_.Mark();
    bool label = after_at_ && !blanks;
    after_at_ = false;
    closed_asm_ = false;
    size_t start = out.size();
    Token(out, want, c, label);
    if (break_pending_) [[unlikely]] {
      break_pending_ = false;
      // The line break before an ASM block's END is free.
      if (!closed_asm_) out.InsertBefore(start, kBreakTag);
    }
  }
}

// The commonest tokens (words, plain symbols, plain numbers) and the white space between
// them, read by pointer while at least kMargin characters are readable beyond the current
// one; any other token, or one that might run to the margin, is left to Fill.
void CanonicalScanner::FastTokens(CanonicalText& out, size_t want) {
  const char* const begin = window_.Here();
  const char* const stop = begin + window_.Readable() - kMargin;
  const char* p = begin;
  // No token written here takes more than kMargin bytes, with its line break and the 16
  // bytes that CopyWord or CopyCapitals may write beyond it.
  size_t wanted = want - out.size();
  char* o = out.Room(wanted + kMargin);
  char* const enough = o + wanted;
  while (p < stop && o < enough) {
    bool blanks = false;
    for (;;) {
      CharClass white = kClasses[static_cast<uint8_t>(*p)];
      if (white == kBlank) {
        // One blank alone is the commonest gap.
        p += p[1] == ' ' || p[1] == '\t' ? BlankLength(p) : 1;
      } else if (white == kLineEnd) {
        break_pending_ = break_pending_ || in_asm_;
        ++p;
      } else {
        break;
      }
      blanks = true;
      if (p >= stop) break;
    }
    bool label = after_at_ && !blanks;
    char c = *p;
    CharClass kind = kClasses[static_cast<uint8_t>(c)];
    size_t length = 0;
    if (p < stop && kind == kLetter) {
      // Its capitals go out in place: they count only when the word is taken here.
      length = CopyWord(o + 1, p);
    } else if (p < stop && kind == kDigit) {
      length = DigitLength(p);
      char after = p[length];
      if (after == '.' || after == 'E' || after == 'e') length = 0;
    }
    if (p >= stop || kind == kMaybe || kind == kEnd || (kind != kSymbolStart && length == 0) ||
        length >= kMargin / 2) {
      // Fill goes on from here, with the gap read: a label needs its "@" directly before it.
      after_at_ = label;
      break;
    }
    after_at_ = false;
    closed_asm_ = false;
    char* start = o;
    if (kind == kSymbolStart) {
      bool pair = kTwoCharSymbols[static_cast<uint8_t>(c)][static_cast<uint8_t>(p[1])];
      o[0] = pair ? kSymbol2Tag : kSymbol1Tag;
      o[1] = c;
      o[2] = p[1];
      o += pair ? 3 : 2;
      p += pair ? 2 : 1;
      after_at_ = c == '@';
    } else {
      if (kind == kLetter && length == 3 && !label) NoteWord(p);
      *o = kind == kLetter ? kWordTag : kNumberTag;
      if (kind == kDigit) CopyCapitals(o + 1, p, length);
      o += 1 + length;
      p += length;
    }
    if (break_pending_) [[unlikely]] {
      break_pending_ = false;
      if (!closed_asm_) {
        std::memmove(start + 1, start, static_cast<size_t>(o - start));
        *start = kBreakTag;
        ++o;
      }
    }
  }
  out.Commit(o);
  window_.Skip(static_cast<size_t>(p - begin));
  window_.Mark();  // what lies before is no longer needed
}

bool CanonicalScanner::SkipWhite() {
  bool any = false;
  for (;;) {
    char c = window_.Peek();
    if (c == ' ' || c == '\t') {
      window_.SkipBlankRun(kBlanks.data());
    } else if (c == '\r' || c == '\n') {
      break_pending_ = break_pending_ || in_asm_;
      window_.Skip(1);
      // Nothing before a gap is read again: white space of many lines gives way as it streams.
      window_.GiveWay();
    } else {
      return any;
    }
    any = true;
  }
}

void CanonicalScanner::Token(CanonicalText& out, size_t want, char c, bool label) {
  switch (kClasses[static_cast<uint8_t>(c)]) {
    case kLetter:
      return Word(out, 0, label);
    case kDigit:
      return Number(out);
    case kMaybe:
      break;
    default:
      return Symbol(out);
  }
  char next = window_.Peek(1);
  switch (c) {
    case '{':
      return Comment(out, want, 1, "}");
    case '(':
      if (next == '*') return Comment(out, want, 2, "*)");
      break;
    case '/':
      if (next == '/') return Comment(out, want, 2, {});
      break;
    case '\'':
      return Literal(out, want);
    case '#':
      if (OpensCharCode(next, window_.Peek(2))) return Literal(out, want);
      break;
    case '&':
      if (kClasses[static_cast<uint8_t>(next)] == kLetter) return Word(out, 1, true);
      [[fallthrough]];
    default:  // "$", "%", "&"
      if (In(*DigitsOf(c), next)) return Number(out);
      break;
  }
  Symbol(out);
}

// The tag and the next `length` characters in capitals.
void CanonicalScanner::Spelled(CanonicalText& out, Tag tag, size_t length) {
  char* at = out.Room(length + 1);
  *at++ = tag;
  std::string_view spelling = window_.Ahead(length);
  for (char c : spelling) *at++ = kCapitals[static_cast<uint8_t>(c)];
  out.Commit(at);
  window_.Skip(length);
}

// Appends `text` to the open counted token, each zero byte escaped.
void CanonicalScanner::Put(CanonicalText& out, std::string_view text) {
  char* at = out.Room(2 * text.size());
  for (char c : text) {
    *at++ = c;
    if (c == kEscape) *at++ = kEscapedZero;
  }
  out.Commit(at);
}

void CanonicalScanner::EndCounted(CanonicalText& out) {
  char* at = out.Room(2);
  at[0] = kEscape;
  at[1] = kCountedEnd;
  out.Commit(at + 2);
  open_ = Open::kNone;
}

// A word; one after "@" (a label) or "&" (an escaped identifier) is never ASM or END.
void CanonicalScanner::Word(CanonicalText& out, size_t prefix, bool label) {
  size_t length = prefix + window_.WordRun(prefix, kWordChars.data());
  if (length == 3 && !label) NoteWord(window_.Here());
  Spelled(out, kWordTag, length);
}

// The three letters at `word` open an ASM block, or close the one open.
void CanonicalScanner::NoteWord(const char* word) {
  auto is = [&](const char* w) {
    return kCapitals[static_cast<uint8_t>(word[0])] == w[0] &&
           kCapitals[static_cast<uint8_t>(word[1])] == w[1] &&
           kCapitals[static_cast<uint8_t>(word[2])] == w[2];
  };
  if (!in_asm_ && is("ASM")) {
    in_asm_ = true;
  } else if (in_asm_ && is("END")) {
    in_asm_ = false;
    closed_asm_ = true;
  }
}

// Digits in a base after its sign, or a decimal number with its fraction and an exponent
// whose "E" counts only when digits follow it.
void CanonicalScanner::Number(CanonicalText& out) {
  size_t length;
  if (const CharSet* digits = DigitsOf(window_.Peek())) {
    length = 1 + window_.RunLength(digits->data(), 1);
  } else {
    length = window_.RunLength(kDigits.data());
    if (window_.Peek(length) == '.' && In(kDigits, window_.Peek(length + 1)))
      length += 1 + window_.RunLength(kDigits.data(), length + 1);
    char e = window_.Peek(length);
    if (e == 'E' || e == 'e') {
      size_t sign = window_.Peek(length + 1) == '+' || window_.Peek(length + 1) == '-' ? 1 : 0;
      if (In(kDigits, window_.Peek(length + 1 + sign)))
        length += 1 + sign + window_.RunLength(kDigits.data(), length + 1 + sign);
    }
  }
  Spelled(out, kNumberTag, length);
}

void CanonicalScanner::Symbol(CanonicalText& out) {
  char c = window_.Peek();
  char d = window_.Peek(1);
  bool pair = kTwoCharSymbols[static_cast<uint8_t>(c)][static_cast<uint8_t>(d)];
  char* at = out.Room(3);
  at[0] = pair ? kSymbol2Tag : kSymbol1Tag;
  at[1] = c;
  at[2] = d;
  out.Commit(at + (pair ? 3 : 2));
  window_.Skip(pair ? 2 : 1);
  after_at_ = c == '@';
}

bool CanonicalScanner::ContinueOpen(CanonicalText& out, size_t want) {
  return open_ == Open::kString ? StringOn(out, want) : CommentOn(out, want);
}

// A string: quoted parts and character codes in a row, and after a "+" a further literal
// (outside an ASM block, where no literal is ever cut); compared as the characters it stands
// for.
void CanonicalScanner::Literal(CanonicalText& out, size_t want) {
  char* at = out.Room(1);
  *at = kStringTag;
  out.Commit(at + 1);
  open_ = Open::kString;
  in_quoted_ = false;
  first_part_ = true;
  StringOn(out, want);
}

// Reads the open string on; false when `out` filled up first.
bool CanonicalScanner::StringOn(CanonicalText& out, size_t want) {
  for (;;) {
    if (in_quoted_ && !QuotedOn(out, want)) return false;
    if (out.size() >= want) return false;
    char c = window_.Peek();
    char next = window_.Peek(1);
    if (c == '\'') {
      window_.Skip(1);
      in_quoted_ = true;
    } else if (c == '#' && OpensCharCode(next, window_.Peek(2))) {
      window_.Skip(1);
      const CharSet* digits = DigitsOf(window_.Peek());
      unsigned base = digits == &kHexDigits ? 16 : digits == &kBinaryDigits ? 2 : 8;
      if (digits != nullptr) {
        window_.Skip(1);
      } else {
        digits = &kDigits;
        base = 10;
      }
      unsigned value = 0;
      for (char d = window_.Peek(); In(*digits, d); d = window_.Peek()) {
        unsigned digit = d <= '9' ? static_cast<unsigned>(d - '0') : (d | 0x20) - 'a' + 10u;
        value = (value * base + digit) & 0xffff;
        window_.Skip(1);
      }
      char code = static_cast<char>(value & 0xff);
      Put(out, std::string_view(&code, 1));
    } else if (c == '^' && !first_part_ &&
               ((next >= '@' && next <= '_') || (next >= 'a' && next <= 'z'))) {
      // "^M" after a literal is a control character of the string.
      char code = static_cast<char>(next & 0x1f);
      Put(out, std::string_view(&code, 1));
      window_.Skip(2);
    } else if (in_asm_ || !ConcatenationFollows()) {
      EndCounted(out);
      return true;
    }
    first_part_ = false;
  }
}

// Reads on inside a quoted literal, a part at a time, to its closing quote (a doubled quote
// stands for one) or its line end, where a literal left open ends; false when `out` filled
// up first.
bool CanonicalScanner::QuotedOn(CanonicalText& out, size_t want) {
  while (out.size() < want) {
    window_.Peek(1);  // two characters readable, unless the text ends
    size_t readable = window_.Readable();
    const char* p = window_.Here();
    size_t n = readable < 2 ? readable : std::min(readable - 1, kPart);
    size_t i = 0;
    while (i < n && !In(kQuotedStops, p[i])) ++i;
    bool doubled = i < n && p[i] == '\'' && i + 1 < readable && p[i + 1] == '\'';
    Put(out, std::string_view(p, i + (doubled ? 1 : 0)));
    window_.Skip(i + (doubled ? 2 : 0));
    window_.Mark();  // what lies before is no longer needed
    if (doubled || (i == n && n > 0)) continue;
    if (i < n && p[i] == '\'') window_.Skip(1);
    in_quoted_ = false;
    return true;
  }
  return false;
}

// White space, "+", white space and a literal: they continue the string, and only then is
// anything taken. An index or a member binds tighter than "+": the last literal of the
// string, when one follows it, stays a string of its own.
bool CanonicalScanner::ConcatenationFollows() {
  // Past a long literal, what follows it is read a second time rather than held.
  TextWindow::LookingAhead look(window_);
  size_t at = LiteralAfterPlus(0);
  if (at == 0) return false;
  size_t end = LiteralRunEnd(at);
  if (LiteralAfterPlus(end) == 0 && IndexFollows(end)) return false;
  window_.Skip(at);
  return true;
}

// Where the literal after white space, "+" and white space from `from` on begins, or 0.
size_t CanonicalScanner::LiteralAfterPlus(size_t from) {
  size_t at = from;
  while (In(kWhite, window_.Peek(at))) ++at;
  if (window_.Peek(at) != '+') return 0;
  ++at;
  while (In(kWhite, window_.Peek(at))) ++at;
  char c = window_.Peek(at);
  if (c != '\'' && !(c == '#' && OpensCharCode(window_.Peek(at + 1), window_.Peek(at + 2))))
    return 0;
  return at;
}

// Where the quoted parts, character codes and control characters in a row from `from` on
// end: the literal that a "+" adds to a string.
size_t CanonicalScanner::LiteralRunEnd(size_t from) {
  size_t at = from;
  for (;;) {
    char c = window_.Peek(at);
    char next = window_.Peek(at + 1);
    if (c == '\'') {
      for (++at;;) {
        c = window_.Peek(at);
        if (c == '\r' || c == '\n' || c == kEndOfFile) break;
        ++at;
        if (c == '\'') {
          if (window_.Peek(at) != '\'') break;
          ++at;
        }
      }
    } else if (c == '#' && OpensCharCode(next, window_.Peek(at + 2))) {
      const CharSet* digits = DigitsOf(next);
      at += digits != nullptr ? 2 : 1;
      if (digits == nullptr) digits = &kDigits;
      while (In(*digits, window_.Peek(at))) ++at;
    } else if (c == '^' && ((next >= '@' && next <= '_') || (next >= 'a' && next <= 'z'))) {
      at += 2;
    } else {
      return at;
    }
  }
}

// "[", "(." or a member's "." (not "..", nor ".)") after white space and comments from
// `from` on; nothing is taken.
bool CanonicalScanner::IndexFollows(size_t from) {
  for (size_t at = from;;) {
    char c = window_.Peek(at);
    char next = window_.Peek(at + 1);
    if (In(kWhite, c)) {
      ++at;
    } else if (c == '{') {
      at += 2 + window_.DistanceTo('}', at + 1);
    } else if (c == '(' && next == '*') {
      at += 2 + window_.DistanceTo('*', at + 2);
      while (window_.Peek(at) == '*' && window_.Peek(at + 1) != ')')
        at += 1 + window_.DistanceTo('*', at + 1);
      at += 2;
    } else if (c == '/' && next == '/') {
      while (window_.Peek(at) != kEndOfFile && window_.Peek(at) != '\r' && window_.Peek(at) != '\n')
        ++at;
    } else {
      return c == '[' || (c == '(' && next == '.') || (c == '.' && next != '.' && next != ')');
    }
  }
}

// A comment runs from its opener to the first closer after it ("(*)" opens one), or to the
// end of the text; a Ctrl-Z inside ends it unclosed; a "//" comment (no closer) runs to its
// line end. A comment compares without any white space (a wrap may cut it at any blank); a
// directive with each run of it as one blank.
void CanonicalScanner::Comment(CanonicalText& out, size_t want, size_t opener,
                               std::string_view closer) {
  bool directive = !closer.empty() && window_.Peek(opener) == '$';
  char* at = out.Room(1 + opener);
  *at = directive ? kDirectiveTag : kCommentTag;
  std::memcpy(at + 1, window_.Here(), opener);
  out.Commit(at + 1 + opener);
  window_.Skip(opener);
  open_ = directive ? Open::kDirective : closer.empty() ? Open::kLineComment : Open::kComment;
  closer_ = closer;
  blank_ = false;
  CommentOn(out, want);
}

// Reads the open comment on, a part at a time; false when `out` filled up first.
bool CanonicalScanner::CommentOn(CanonicalText& out, size_t want) {
  bool directive = open_ == Open::kDirective;
  bool line = open_ == Open::kLineComment;
  while (out.size() < want) {
    window_.Peek(1);  // two characters readable, unless the text ends
    size_t readable = window_.Readable();
    const char* p = window_.Here();
    size_t n = readable < 2 ? readable : std::min(readable - 1, kPart);
    // Each character may go out escaped, and a directive's blanks with it; a copy of 16 may
    // write beyond what it adds.
    char* const first = out.Room(2 * n + 2 + 16);
    char* at = first;
    size_t i = 0;
    bool closed = false;
    for (; i < n; ++i) {
#if defined(__SSE2__)
      // A directive keeps a blank for each run of white space: its characters go one by one.
      if (!directive) {
        i = CopyCommentBody(p, i, n, readable, line ? kEndOfFile : closer_[0], line, at);
        if (i == n) break;
      }
#endif
      char c = p[i];
      if (c == kEndOfFile || (line && (c == '\r' || c == '\n'))) break;
      if (!line && c == closer_[0] &&
          (closer_.size() == 1 || (i + 1 < readable && p[i + 1] == closer_[1]))) {
        closed = true;
        break;
      }
      if (In(kWhite, c)) {
        blank_ = directive;
        continue;
      }
      if (blank_) *at++ = ' ';
      blank_ = false;
      *at++ = c;
      if (c == kEscape) *at++ = kEscapedZero;
    }
    bool ends = i < n || n == 0;
    if (ends && blank_) *at++ = ' ';
    out.Commit(at);
    window_.Skip(i);
    window_.Mark();  // what lies before is no longer needed
    if (ends) {
      if (closed) {
        Put(out, closer_);
        window_.Skip(closer_.size());
      }
      EndCounted(out);
      return true;
    }
  }
  return false;
}

constexpr size_t kBlock = 1 << 14;  // canonical bytes compared at a time

// The canonical forms of two texts, whose memory stays from file to file.
struct CanonicalPair {
  CanonicalText x, y;
};

// The buffers of the windows over two files.
struct WindowBuffers {
  std::vector<char> before, after;
};

// Reads both texts in step and compares their canonical forms; a read failure ends its text.
bool SameCanonical(TextWindow& a, TextWindow& b) {
  CanonicalScanner read_a(a);
  CanonicalScanner read_b(b);
  auto& [x, y] = ThreadScratch<CanonicalPair>();
  x.Consume(x.size());
  y.Consume(y.size());
  bool more_a = true;
  bool more_b = true;
  for (;;) {
    if (more_a) more_a = read_a.Fill(x, kBlock);
    if (more_b) more_b = read_b.Fill(y, kBlock);
    size_t n = std::min(x.size(), y.size());
    if (std::memcmp(x.data(), y.data(), n) != 0) return false;
    x.Consume(n);
    y.Consume(n);
    // One side is compared to its end now: it must have nothing more when the other has.
    if ((!more_a && x.size() == 0 && y.size() > 0) || (!more_b && y.size() == 0 && x.size() > 0))
      return false;
    if (!more_a && !more_b) return x.size() == 0 && y.size() == 0;
  }
}

constexpr TokenOptions kFreedoms{
    .fold_concatenation = true, .drop_comment_blanks = true, .keep_spelling = false};

// The verdict on two texts whose tokens differ, read by both lexers up to where they part:
// the line there, and the line where a literal of `before` ran on past its line end.
TokenVerdict Parted(PascalLexer& before, PascalLexer& after, uint16_t read_error) {
  size_t line = FirstParting(before, after);
  return {false, line, read_error, line == 0 ? 0 : before.OpenLiteralLine()};
}

}  // namespace

bool SamePrograms(std::string_view before, std::string_view after) {
  TextWindow a(before);
  TextWindow b(after);
  return SameCanonical(a, b);
}

TokenVerdict CompareTokens(std::string_view before, std::string_view after) {
  if (SamePrograms(before, after)) return {};
  PascalLexer read_before(before, kFreedoms);
  PascalLexer read_after(after, kFreedoms);
  return Parted(read_before, read_after, 0);
}

TokenVerdict CompareTokens(const TextOpener& before, const TextOpener& after,
                           const std::function<uint16_t()>& open_failed) {
  // The windows' memory stays from file to file.
  auto& [before_buffer, after_buffer] = ThreadScratch<WindowBuffers>();
  uint16_t read_error = 0;
  {
    std::unique_ptr<FileHandle> old_text = before();
    std::unique_ptr<FileHandle> new_text = old_text ? after() : nullptr;
    if (new_text == nullptr) return {false, 0, open_failed()};
    TextWindow a(*old_text, before_buffer);
    TextWindow b(*new_text, after_buffer);
    bool same = SameCanonical(a, b);
    read_error = a.ReadError() ? a.ReadError() : b.ReadError();
    old_text->Close();
    new_text->Close();
    if (same && read_error == 0) return {};
  }
  // A difference, or a failed read: the exact reading names the line.
  std::unique_ptr<FileHandle> old_text = before();
  std::unique_ptr<FileHandle> new_text = old_text ? after() : nullptr;
  if (new_text == nullptr) return {false, 0, read_error ? read_error : open_failed()};
  PascalLexer read_before(*old_text, before_buffer, kFreedoms);
  PascalLexer read_after(*new_text, after_buffer, kFreedoms);
  TokenVerdict verdict = Parted(read_before, read_after, read_error);
  if (uint16_t code = read_before.ReadError() ? read_before.ReadError() : read_after.ReadError())
    verdict.io_error = code;
  old_text->Close();
  new_text->Close();
  return verdict;
}

TokenVerdict CompareTokens(FileHandle& before, FileHandle& after) {
  // A failed read ends its text early; the verdict is then the failure's.
  auto whole = [](FileHandle& source, std::string& text) -> uint16_t {
    char block[1 << 14];
    for (;;) {
      long got = source.Read(block, sizeof block);
      if (got < 0) return static_cast<uint16_t>(-got);
      if (got == 0) return 0;
      text.append(block, static_cast<size_t>(got));
    }
  };
  std::string old_text;
  std::string new_text;
  uint16_t code = whole(before, old_text);
  if (uint16_t other = whole(after, new_text); code == 0) code = other;
  TokenVerdict verdict = CompareTokens(old_text, new_text);
  if (code == 0) return verdict;
  PascalLexer read_before(old_text, kFreedoms);
  PascalLexer read_after(new_text, kFreedoms);
  return Parted(read_before, read_after, code);
}

}  // namespace korva
