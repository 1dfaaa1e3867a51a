#include "formatter/pascal_lexer.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/char_sets.h"

namespace korva {

namespace {

using CharTable = std::array<bool, 256>;

constexpr CharTable TableOf(std::string_view members, bool letters = false, bool digits = false) {
  CharTable table{};
  for (char c : members) table[static_cast<uint8_t>(c)] = true;
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if ((letters && letter) || (digits && c >= '0' && c <= '9')) table[c] = true;
  }
  return table;
}

constexpr CharTable Complement(CharTable table) {
  for (bool& in : table) in = !in;
  return table;
}

constexpr CharTable kLetters = TableOf("", true);
constexpr CharTable kWordChars = TableOf("", true, true);
constexpr CharTable kDigits = TableOf("", false, true);
constexpr CharTable kHexDigits = TableOf("ABCDEFabcdef", false, true);
constexpr CharTable kOctalDigits = TableOf("01234567");
constexpr CharTable kBinaryDigits = TableOf("01");
constexpr CharTable kSpacesAndTabs = TableOf(" \t");
constexpr CharTable kWhiteSpace = TableOf(" \t\r\n");
// The first characters that ScanToken hands to ScanSymbol whatever follows them.
constexpr CharTable kPlainSymbolStarts = Complement(TableOf("{(/'#$%&\x1a \t\r\n", true, true));
// A line comment's body: everything up to its line end or the end of the text.
constexpr CharTable kLineBody = Complement(TableOf("\r\n\x1a"));
// What ends the characters of a quoted literal that stand for themselves.
constexpr CharTable kQuotedStops = TableOf("'\r\n\x1a");
// The characters of a long string or comment read at a time: such a token streams through
// the window in parts of this size.
constexpr size_t kPart = size_t{1} << 12;

// The second characters that make a two-character symbol with a first one.
constexpr auto kSecondChars = [] {
  std::array<std::string_view, 256> second{};
  second[':'] = "=";
  second['<'] = "=><";
  second['>'] = "=<>";
  second['.'] = ".)";
  second['('] = ".";
  second['+'] = "=";
  second['-'] = "=";
  second['*'] = "=*";
  second['/'] = "=";
  return second;
}();

// The same as a table of pairs.
constexpr auto kPairs = [] {
  std::array<std::array<bool, 256>, 256> pairs{};
  for (int first = 0; first < 256; ++first)
    for (char second : kSecondChars[first]) pairs[first][static_cast<uint8_t>(second)] = true;
  return pairs;
}();

constexpr auto kUpper = [] {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c)
    upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}();

bool In(const CharTable& table, char c) {
  return table[static_cast<uint8_t>(c)];
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters that "^" turns into a control character: ^@ to ^_, and ^a to ^z.
bool IsControlLetter(char c) {
  return (c >= '@' && c <= '_') || (c >= 'a' && c <= 'z');
}

// The digits of a character code or number after its base sign ("$", "%", "&"), or none.
const CharTable* DigitsAfter(char sign) {
  switch (sign) {
    case '$':
      return &kHexDigits;
    case '%':
      return &kBinaryDigits;
    case '&':
      return &kOctalDigits;
    default:
      return nullptr;
  }
}

unsigned BaseOf(char sign) {
  return sign == '$' ? 16 : sign == '%' ? 2 : sign == '&' ? 8 : 10;
}

bool StartsCharCode(char after_hash, char next) {
  if (In(kDigits, after_hash)) return true;
  const CharTable* digits = DigitsAfter(after_hash);
  return digits != nullptr && In(*digits, next);
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = kUpper[static_cast<uint8_t>(c)];
}

// Words and numbers: their characters differ only in bit 0x20 when they differ in case
// alone, and no two other characters of such tokens do; eight at a time.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  constexpr uint64_t kCaseBits = 0x2020202020202020ull;
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (((x ^ y) & ~kCaseBits) != 0) return false;
  }
  for (; i < a.size(); ++i)
    if (((a[i] ^ b[i]) & ~0x20) != 0) return false;
  return true;
}

#if defined(__SSE2__)
// The bits set in `x`, one step per bit: the masks counted here hold few (the line breaks
// among 16 characters), and x86-64's baseline, which Korva is built for, has no instruction
// that counts them.
int FewBits(unsigned x) {
  int n = 0;
  for (; x != 0; x &= x - 1) ++n;
  return n;
}

// The line breaks among the characters of the 16 at `p` that `lfs` and `crs` mark as its LFs
// and CRs: each LF, and each CR that no LF follows (p[16] must be readable).
size_t BlockLineBreaks(const char* p, unsigned lfs, unsigned crs) {
  if ((lfs | crs) == 0) return 0;  // most blocks hold none
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  unsigned lf_next =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, _mm_set1_epi8('\n'))));
  return static_cast<size_t>(FewBits(lfs) + FewBits(crs & ~lf_next));
}
#endif

// Where the first of `stops` lies in p[from, n), or n, and, when `count` is set, how many line
// breaks lie before it from `from` on: each LF, and each CR that no LF follows (p[i + 1] is
// readable for every i < n when n < readable).
struct StopsAndBreaks {
  size_t at;
  size_t breaks;
};

StopsAndBreaks FindStop(const char* p, size_t from, size_t n, size_t readable, char a, char b,
                        char c, bool count) {
  size_t breaks = 0;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  // Each block and the one a character on are read: 17 characters must be readable.
  for (; i + 16 <= n && i + 17 <= readable; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc))));
    unsigned before = stops != 0 ? (1u << std::countr_zero(stops)) - 1 : 0xFFFFu;
    if (count) {
      unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))) & before;
      unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))) & before;
      breaks += BlockLineBreaks(p + i, lfs, crs);
    }
    if (stops != 0) return {i + static_cast<size_t>(std::countr_zero(stops)), breaks};
  }
#endif
  for (; i < n; ++i) {
    char x = p[i];
    if (x == a || x == b || x == c) break;
    if (count && (x == '\n' || (x == '\r' && (i + 1 == readable || p[i + 1] != '\n')))) ++breaks;
  }
  return {i, breaks};
}

}  // namespace

void DecodedText::append(std::string_view text) {
  size_t kept = size_ < limit_ ? std::min<uint64_t>(text.size(), limit_ - size_) : 0;
  kept_.append(text.substr(0, kept));
  for (char c : text.substr(kept)) digest_ = (digest_ ^ static_cast<uint8_t>(c)) * kDigestPrime;
  size_ += text.size();
}

bool PascalLexer::Next(Token& token) {
  RawToken raw;
  if (!NextRaw(raw)) return false;
  token.kind = raw.kind;
  token.line = raw.line;
  if (options_.keep_spelling) token.spelling.assign(raw.spelling);
  bool spelled = raw.kind == TokenKind::kIdentifier || raw.kind == TokenKind::kNumber ||
                 raw.kind == TokenKind::kSymbol || raw.kind == TokenKind::kLineBreak;
  token.text.assign(spelled ? raw.spelling : decoded_.kept());
  if (raw.kind == TokenKind::kIdentifier || raw.kind == TokenKind::kNumber)
    UpperCaseInPlace(token.text);
  return true;
}

bool PascalLexer::NextRaw(RawToken& token) {
  if (queued_) {
    queued_ = false;
    token = queue_;
    return true;
  }
  if (!Scan(token)) return false;
  if (!break_pending_) [[likely]]
    return true;
  break_pending_ = false;
  // The line break before an ASM block's END is free: a rule may put END on a line of its own.
  if (closed_asm_) return true;
  queue_ = token;
  queued_ = true;
  token = RawToken{TokenKind::kLineBreak, "\n", break_line_};
  return true;
}

bool PascalLexer::Scan(RawToken& token) {
  // Most tokens are followed by one blank and then no further white space, or by none: those
  // two cases are settled here, the rest by SkipBlanks.
  bool blanks;
  char c = window_.Peek();
  if (c == ' ' && !In(kWhiteSpace, window_.Peek(1))) {
    window_.Skip(1);
    blanks = true;
  } else {
    blanks = In(kWhiteSpace, c) && SkipBlanks();
  }
  c = window_.Peek();
  if (c == kEndOfFile) return false;
  window_.Mark();
  token.line = line_;
  token.begin = window_.Offset();
  label_ = after_at_ && !blanks;
  after_at_ = false;
  closed_asm_ = false;
  // Words and plain symbols are the commonest tokens by far: they skip ScanToken's dispatch.
  token.kind = In(kLetters, c)             ? ScanIdentifier(0)
               : In(kPlainSymbolStarts, c) ? ScanSymbol()
                                           : ScanToken();
  token.spelling = window_.Marked();
  return true;
}

bool PascalLexer::SkipBlanks() {
  bool any = false;
  for (;;) {
#if defined(__SSE2__)
    // 16 characters at a time while 17 are readable: the white space among them, and its line
    // breaks (each LF, and each CR that no LF follows), counted at once.
    while (window_.Readable() >= 17) {
      const char* p = window_.Here();
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
      __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
      __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
      unsigned white =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, _mm_or_si128(lf, cr))));
      int run = std::countr_one(white);
      unsigned taken = (1u << run) - 1;
      unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(cr)) & taken;
      unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(lf)) & taken;
      if ((crs | lfs) != 0) NoteLineBreaks(BlockLineBreaks(p, lfs, crs));
      window_.Skip(static_cast<size_t>(run));
      // What lies before gives way: the next token marks its own start.
      window_.GiveWay();
      any = any || run > 0;
      if (run < 16) return any;
    }
#endif
    // One step at a time where the window ends, then back to the block search: white space
    // of any length streams and keeps its speed.
    char c = window_.Peek();
    if (c == ' ' || c == '\t') {
      window_.SkipBlankRun(kSpacesAndTabs.data());
    } else if (c == '\n' || c == '\r') {
      NoteLineBreak();
      // CR LF is one line break.
      window_.Skip(c == '\r' && window_.Peek(1) == '\n' ? 2 : 1);
      window_.GiveWay();
    } else {
      return any;
    }
    any = true;
  }
}

void PascalLexer::NoteLineBreak() {
  NoteLineBreaks(1);
}

void PascalLexer::NoteLineBreaks(size_t count) {
  // Inside an ASM block the first of them is a token.
  if (in_asm_ && !break_pending_) {
    break_pending_ = true;
    break_line_ = line_;
  }
  line_ += count;
}

void PascalLexer::LineBreakAt(size_t ahead) {
  char c = window_.Peek(ahead);
  if (c == '\r' && window_.Peek(ahead + 1) == '\n') return;  // the LF counts
  NoteLineBreak();
}

TokenKind PascalLexer::ScanToken() {
  DecodedText& text = decoded_;
  char c = window_.Peek();
  // Words are the commonest tokens by far.
  if (In(kLetters, c)) [[likely]]
    return ScanIdentifier(0);
  char next = window_.Peek(1);
  switch (c) {
    case '{':
      return ScanComment(text, 1, "}");
    case '(':
      if (next == '*') return ScanComment(text, 2, "*)");
      break;
    case '/':
      if (next == '/') return ScanComment(text, 2, {});
      break;
    case '\'':
      return ScanString(text);
    case '#':
      if (StartsCharCode(next, window_.Peek(2))) return ScanString(text);
      break;
    case '$':
    case '%':
      if (In(*DigitsAfter(c), next)) return ScanNumber();
      break;
    case '&':
      if (In(kOctalDigits, next)) return ScanNumber();
      if (In(kLetters, next)) return ScanIdentifier(1);
      break;
    default:
      if (In(kDigits, c)) return ScanNumber();
      break;
  }
  return ScanSymbol();
}

TokenKind PascalLexer::ScanIdentifier(size_t prefix) {
  window_.Skip(prefix + window_.WordRun(prefix, kWordChars.data()));
  if (prefix == 0 && !label_) NoteWord(window_.Marked());
  return TokenKind::kIdentifier;
}

// ASM opens an assembler block and END closes it; nothing else counts inside one.
void PascalLexer::NoteWord(std::string_view word) {
  if (word.size() != 3) return;
  if (!in_asm_ && EqualIgnoringCase(word, "ASM")) {
    in_asm_ = true;
  } else if (in_asm_ && EqualIgnoringCase(word, "END")) {
    in_asm_ = false;
    closed_asm_ = true;
  }
}

TokenKind PascalLexer::ScanNumber() {
  const CharTable* digits = DigitsAfter(window_.Peek());
  if (digits != nullptr) {
    window_.Skip(1 + window_.RunLength(digits->data(), 1));
  } else {
    window_.Skip(window_.RunLength(kDigits.data()));
    if (window_.Peek() == '.' && In(kDigits, window_.Peek(1)))
      window_.Skip(1 + window_.RunLength(kDigits.data(), 1));
    ScanExponent();
  }
  return TokenKind::kNumber;
}

// "E" belongs to the number only when digits follow it, after an optional sign.
void PascalLexer::ScanExponent() {
  char e = window_.Peek();
  if (e != 'E' && e != 'e') return;
  size_t digits = 1;
  if (window_.Peek(1) == '+' || window_.Peek(1) == '-') ++digits;
  if (!In(kDigits, window_.Peek(digits))) return;
  window_.Skip(digits + window_.RunLength(kDigits.data(), digits));
}

TokenKind PascalLexer::ScanString(DecodedText& text) {
  text.clear();
  bool first = true;
  for (;;) {
    while (ScanStringPart(text, first)) first = false;
    // Inside an ASM block no literal is ever cut, and a line break there is a token.
    if (!options_.fold_concatenation || in_asm_ || !ContinuesConcatenation()) break;
  }
  return TokenKind::kString;
}

// One quoted literal or control character of a string; false when none follows directly.
bool PascalLexer::ScanStringPart(DecodedText& text, bool first) {
  char c = window_.Peek();
  if (c == '\'') {
    ScanQuoted(text);
    return true;
  }
  if (c == '#' && StartsCharCode(window_.Peek(1), window_.Peek(2))) {
    ScanCharCode(text);
    return true;
  }
  if (c == '^' && !first && IsControlLetter(window_.Peek(1))) {
    text.push_back(static_cast<char>(window_.Peek(1) & 0x1f));
    window_.Skip(2);
    return true;
  }
  return false;
}

PascalLexer::Part PascalLexer::NextPart() {
  window_.Peek(1);  // two characters readable, unless the text ends
  size_t readable = window_.Readable();
  return {window_.Here(), readable, readable < 2 ? readable : std::min(readable - 1, kPart)};
}

// A doubled quote stands for one; a literal left open ends at its line end. Read a part at
// a time, so that a long literal streams.
void PascalLexer::ScanQuoted(DecodedText& text) {
  window_.Skip(1);
  for (;;) {
    auto [p, readable, n] = NextPart();
    size_t i = 0;
    while (i < n && !In(kQuotedStops, p[i])) ++i;
    bool doubled = i < n && p[i] == '\'' && i + 1 < readable && p[i + 1] == '\'';
    text.append(std::string_view(p, i + (doubled ? 1 : 0)));
    window_.Skip(i + (doubled ? 2 : 0));
    window_.GiveWay();
    if (doubled || (i == n && n > 0)) continue;
    if (i < n && p[i] == '\'') {
      window_.Skip(1);
      return;
    }
    break;
  }
  if (open_literal_line_ == 0) open_literal_line_ = line_;
}

void PascalLexer::ScanCharCode(DecodedText& text) {
  window_.Skip(1);
  char sign = window_.Peek();
  const CharTable* digits = DigitsAfter(sign);
  unsigned base = BaseOf(sign);
  if (digits != nullptr)
    window_.Skip(1);
  else
    digits = &kDigits;
  unsigned value = 0;
  for (char d = window_.Peek(); In(*digits, d); d = window_.Peek()) {
    unsigned digit = In(kDigits, d) ? static_cast<unsigned>(d - '0') : (d | 0x20) - 'a' + 10u;
    value = (value * base + digit) & 0xffff;
    window_.Skip(1);
  }
  text.push_back(static_cast<char>(value & 0xff));
}

// A "+" and another literal after the string, with white space only between them: they are
// taken into it. Only then is anything taken. An index or a member binds tighter than "+":
// 'ab' + 'cd'[1] is 'ab' + 'c', so the last literal, when one follows it, stays a token of
// its own, as the compiler reads it.
bool PascalLexer::ContinuesConcatenation() {
  size_t at = 0;
  {
    // Past a long literal, what follows it is read a second time rather than held.
    TextWindow::LookingAhead look(window_);
    at = LiteralAfterPlus(0);
    if (at == 0) return false;
    size_t end = LiteralRunEnd(at);
    if (LiteralAfterPlus(end) == 0 && IndexFollows(end)) return false;
  }
  for (size_t i = 0; i < at; ++i)
    if (window_.Peek(i) == '\n' || window_.Peek(i) == '\r') LineBreakAt(i);
  window_.Skip(at);
  return true;
}

// Where the literal after white space, "+" and white space from `from` on begins, or 0.
size_t PascalLexer::LiteralAfterPlus(size_t from) {
  size_t at = from;
  while (IsBlank(window_.Peek(at))) ++at;
  if (window_.Peek(at) != '+') return 0;
  ++at;
  while (IsBlank(window_.Peek(at))) ++at;
  char c = window_.Peek(at);
  if (c != '\'' && !(c == '#' && StartsCharCode(window_.Peek(at + 1), window_.Peek(at + 2))))
    return 0;
  return at;
}

// Where the quoted literals and control characters in a row from `from` on end, as
// ScanStringPart takes them after a "+".
size_t PascalLexer::LiteralRunEnd(size_t from) {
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
    } else if (c == '#' && StartsCharCode(next, window_.Peek(at + 2))) {
      const CharTable* digits = DigitsAfter(next);
      at += digits != nullptr ? 2 : 1;
      if (digits == nullptr) digits = &kDigits;
      while (In(*digits, window_.Peek(at))) ++at;
    } else if (c == '^' && IsControlLetter(next)) {
      at += 2;
    } else {
      return at;
    }
  }
}

// An index ("[" or "(.") or a member's "." (not "..", nor ".)", the other "]") from `from`
// on, with white space and comments only before it. Nothing is taken.
bool PascalLexer::IndexFollows(size_t from) {
  size_t at = from;
  for (;;) {
    char c = window_.Peek(at);
    char next = window_.Peek(at + 1);
    if (IsBlank(c)) {
      ++at;
    } else if (c == '{') {
      at += 1 + window_.DistanceTo('}', at + 1) + 1;
    } else if (c == '(' && next == '*') {
      at += 2 + window_.DistanceTo('*', at + 2);
      while (window_.Peek(at) == '*' && window_.Peek(at + 1) != ')')
        at += 1 + window_.DistanceTo('*', at + 1);
      at += 2;
    } else if (c == '/' && next == '/') {
      at += 2 + window_.RunLength(kLineBody.data(), at + 2);
    } else {
      return c == '[' || (c == '(' && next == '.') || (c == '.' && next != '.' && next != ')');
    }
  }
}

// The body runs to the first closer after the opener ("(*)" opens a comment), or to the end
// of the text; a "//" comment (no closer) to its line end. Nothing after a Ctrl-Z is program
// text. Each run of white space in the body is taken as one blank, or as nothing when
// comments compare without their blanks; a directive keeps one. Read a part at a time, so
// that a long comment streams.
TokenKind PascalLexer::ScanComment(DecodedText& text, size_t opener, std::string_view closer) {
  bool directive = !closer.empty() && window_.Peek(opener) == '$';
  bool line = closer.empty();
  bool blanks = directive || !options_.drop_comment_blanks;
  // What ends a run of the body's characters besides white space.
  char stop = line ? kEndOfFile : closer[0];
  window_.Skip(opener);
  text.assign(window_.Marked());
  if (options_.skim_comments && !directive) {
    SkimCommentBody(closer);
    return TokenKind::kComment;
  }
  bool blank_pending = false;
  for (;;) {
    auto [p, readable, n] = NextPart();
    size_t i = 0;
    bool closed = false;
    for (; i < n; ++i) {
      char c = p[i];
      if (c == kEndOfFile || (line && (c == '\r' || c == '\n'))) break;
      if (!line && c == closer[0] &&
          (closer.size() == 1 || (i + 1 < readable && p[i + 1] == closer[1]))) {
        closed = true;
        break;
      }
      if (!IsBlank(c)) {
        if (blank_pending) text.push_back(' ');
        blank_pending = false;
        size_t end = i + 1;
        while (end < n && !In(kWhiteSpace, p[end]) && p[end] != stop && p[end] != kEndOfFile) ++end;
        text.append(std::string_view(p + i, end - i));
        i = end - 1;
        continue;
      }
      blank_pending = blanks;
      if (c == '\n' || (c == '\r' && (i + 1 == readable || p[i + 1] != '\n'))) ++line_;
    }
    window_.Skip(i);
    window_.GiveWay();
    if (i < n || n == 0) {
      if (blank_pending) text.push_back(' ');
      if (closed) {
        text.append(closer);
        window_.Skip(closer.size());
      }
      break;
    }
  }
  return directive ? TokenKind::kDirective : TokenKind::kComment;
}

// ScanComment's reading of a body, without its text: the same end (the closer, a line end of
// a "//" comment, the end of the text) and the same line breaks, found 16 characters at a
// time where the processor can.
void PascalLexer::SkimCommentBody(std::string_view closer) {
  bool line = closer.empty();
  // The characters that may end the body; a "(*" comment ends only where ")" follows "*".
  char first = line ? '\r' : closer[0];
  char second = line ? '\n' : kEndOfFile;
  for (;;) {
    auto [p, readable, n] = NextPart();
    size_t i = 0;
    for (;;) {
      StopsAndBreaks found = FindStop(p, i, n, readable, first, second, kEndOfFile, !line);
      line_ += found.breaks;
      i = found.at;
      if (i == n || p[i] != '*' || closer.size() == 1 || (i + 1 < readable && p[i + 1] == ')'))
        break;
      ++i;  // a "*" that no ")" follows
    }
    bool closed = i < n && !line && p[i] == closer[0];
    window_.Skip(i);
    window_.GiveWay();
    if (i < n || n == 0) {
      if (closed) window_.Skip(closer.size());
      return;
    }
  }
}

TokenKind PascalLexer::ScanSymbol() {
  char c = window_.Peek();
  size_t length = kPairs[static_cast<uint8_t>(c)][static_cast<uint8_t>(window_.Peek(1))] ? 2 : 1;
  window_.Skip(length);
  after_at_ = c == '@';
  return TokenKind::kSymbol;
}

bool SameToken(const RawToken& x, const PascalLexer& a, const RawToken& y, const PascalLexer& b) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case TokenKind::kIdentifier:
    case TokenKind::kNumber:
      // Case is folded only where the bytes differ.
      return x.spelling == y.spelling || EqualIgnoringCase(x.spelling, y.spelling);
    case TokenKind::kSymbol:
    case TokenKind::kLineBreak:
      return x.spelling == y.spelling;
    default:
      return a.Decoded() == b.Decoded();
  }
}

size_t FirstParting(PascalLexer& a, PascalLexer& b) {
  RawToken x;
  RawToken y;
  for (;;) {
    bool more_a = a.NextRaw(x);
    bool more_b = b.NextRaw(y);
    if (!more_a && !more_b) return 0;
    if (more_a != more_b || !SameToken(x, a, y, b)) return x.line;
  }
}

std::vector<Token> PascalTokens(std::string_view text, const TokenOptions& options) {
  std::vector<Token> tokens;
  TokenOptions whole = options;
  whole.whole_text = true;
  PascalLexer lexer(text, whole);
  for (Token token; lexer.Next(token);) tokens.push_back(token);
  return tokens;
}

}  // namespace korva
