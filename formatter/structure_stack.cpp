#include "formatter/structure_stack.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formatter/char_io.h"
#include "formatter/symbol_spacing.h"
#include "words/dictionary.h"

namespace korva {

namespace {

// Where a pushed entry takes its closing indentation from.
enum class IndentFrom : uint8_t { kLine, kKeywordColumn };

struct StructureKeyword {
  std::string_view word;
  Closer closer;
  IndentFrom indent;
  bool aligns;          // the entry remembers where the condition after the keyword begins
  bool outside_parens;  // opens only while no parenthesis is open
};

// The keywords that open an entry. Declaration sections open only outside parentheses, so
// a VAR or CONST parameter does not start a section.
constexpr std::array<StructureKeyword, 17> kStructureKeywords{{
    {"BEGIN", Closer::kEnd, IndentFrom::kLine, false, false},
    {"REPEAT", Closer::kUntil, IndentFrom::kLine, false, false},
    {"CASE", Closer::kEnd, IndentFrom::kLine, false, false},
    {"RECORD", Closer::kEnd, IndentFrom::kKeywordColumn, false, false},
    {"IF", Closer::kThen, IndentFrom::kLine, true, false},
    {"THEN", Closer::kElse, IndentFrom::kLine, false, false},
    {"WHILE", Closer::kDo, IndentFrom::kLine, true, false},
    {"UNTIL", Closer::kUntilSemicolon, IndentFrom::kLine, true, false},
    {"ELSE", Closer::kElseSemicolon, IndentFrom::kLine, false, false},
    {"DO", Closer::kDoSemicolon, IndentFrom::kLine, false, false},
    {"OBJECT", Closer::kEnd, IndentFrom::kKeywordColumn, false, false},
    {"ASM", Closer::kEnd, IndentFrom::kLine, false, false},
    {"TYPE", Closer::kSection, IndentFrom::kLine, false, true},
    {"CONST", Closer::kSection, IndentFrom::kLine, false, true},
    {"VAR", Closer::kSection, IndentFrom::kLine, false, true},
    {"LABEL", Closer::kLabelUses, IndentFrom::kLine, false, true},
    {"USES", Closer::kLabelUses, IndentFrom::kLine, false, true},
}};

// The words that end a declaration section.
constexpr std::array<std::string_view, 8> kSectionWords{
    "TYPE", "CONST", "VAR", "LABEL", "PROCEDURE", "FUNCTION", "USES", "IMPLEMENTATION"};

constexpr size_t kKeywordLength = 6;  // RECORD and OBJECT

// For each word length, the first letters of the words that act on the stack: most words
// of a text are none of them, and this lets them pass with one test.
constexpr size_t kLongestKeyword = 14;  // IMPLEMENTATION
using FirstLetters = std::array<uint32_t, kLongestKeyword + 1>;

constexpr void NoteKeyword(FirstLetters& letters, std::string_view word) {
  letters[word.size()] |= 1u << (word[0] - 'A');
}

constexpr FirstLetters kKeywordLetters = [] {
  FirstLetters letters{};
  for (const StructureKeyword& k : kStructureKeywords) NoteKeyword(letters, k.word);
  for (std::string_view word : kSectionWords) NoteKeyword(letters, word);
  NoteKeyword(letters, "END");
  return letters;
}();

bool MayActOnStack(std::string_view upper) {
  return upper.size() <= kLongestKeyword && upper[0] >= 'A' && upper[0] <= 'Z' &&
         (kKeywordLetters[upper.size()] >> (upper[0] - 'A') & 1u) != 0;
}

template <size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The word that closes an entry of this kind; markers have none.
std::string_view CloserWord(Closer c) {
  switch (c) {
    case Closer::kEnd:
      return "END";
    case Closer::kUntil:
      return "UNTIL";
    case Closer::kThen:
      return "THEN";
    case Closer::kDo:
      return "DO";
    case Closer::kElse:
      return "ELSE";
    default:
      return {};
  }
}

// Entries that end with the statement they stand in.
bool IsStatementEntry(Closer c) {
  return c == Closer::kElse || c == Closer::kUntilSemicolon || c == Closer::kCaseLabel ||
         c == Closer::kElseSemicolon || c == Closer::kDoSemicolon;
}

// The closer of the newest entry, ignored ones first; only while StackTop > 0.
Closer TopCloser(const FormatState& s) {
  return s.Overflow.empty() ? s.Top().closer : s.Overflow.back();
}

// Pops the newest entry without any effect on the layout.
void PopEntry(FormatState& s) {
  if (!s.Overflow.empty())
    s.Overflow.pop_back();
  else
    --s.StackTop;
}

// ELSE, END and UNTIL first drop the statement entries their statement leaves open.
void DiscardStatementEntries(FormatState& s, std::string_view upper) {
  while (s.StackTop > 0 && IsStatementEntry(TopCloser(s)) && CloserWord(TopCloser(s)) != upper)
    PopEntry(s);
}

bool ClosesTop(const FormatState& s, std::string_view upper) {
  Closer c = TopCloser(s);
  return (!CloserWord(c).empty() && CloserWord(c) == upper) || upper == "BEGIN" ||
         (c == Closer::kSection && OneOf(upper, kSectionWords));
}

// Closing a structure that spans lines puts the word on a new line at the opener's
// indentation; never inside an identifier (the "End" of Item2End), which would split it.
void CloseTop(FormatState& s) {
  if (!s.Overflow.empty()) {
    s.Overflow.pop_back();
    return;
  }
  const StackEntry& top = s.Top();
  if (s.Pending(top) && !s.IdentRun) {
    s.NewLine = true;
    s.Column = static_cast<uint8_t>(s.Column - s.Indent + top.indent);
    s.Indent = top.indent;
  }
  --s.StackTop;
}

void CloseEntries(FormatState& s, std::string_view upper) {
  if (s.StackTop == 0) return;
  if (upper == "ELSE" || upper == "END" || upper == "UNTIL") DiscardStatementEntries(s, upper);
  if (s.StackTop > 0 && ClosesTop(s, upper)) CloseTop(s);
}

void UpdateCaseLevel(FormatState& s, std::string_view upper) {
  if (upper == "CASE" && s.CaseLevel == 0) s.CaseLevel = s.StackTop;
  if (upper == "END" && s.CaseLevel == s.StackTop) s.CaseLevel = 0;
  // The ELSE of an open CASE stands at the indentation of its labels.
  if (upper == "ELSE" && s.StackTop >= 1 && s.CaseLevel == s.StackTop - 1)
    s.Indent = static_cast<uint8_t>(s.IndentStep + s.Top().indent);
}

void OpenEntry(FormatState& s, const StructureKeyword& k) {
  StackEntry entry;
  entry.closer = k.closer;
  entry.indent = s.Indent;
  if (k.indent == IndentFrom::kKeywordColumn && !s.KeepCompact)
    entry.indent = static_cast<uint8_t>(s.Column - kKeywordLength);
  if (k.aligns) {
    // The blanks after IF, WHILE and UNTIL move into the keyword's piece as written.
    while (s.Ch == ' ') {
      NextChar(s);
      s.Word.push_back(' ');
    }
    entry.align = s.Column;
  }
  PushEntry(s, entry);
}

// A builtin or own word takes its listed form; it has as many letters as the source word.
void ConvertWord(FormatState& s, const WordKey& key) {
  const WordForm* form = LookupWord(key);
  if (form == nullptr) return;
  if (form->size() == s.Word.size())
    s.Word.ReplaceSameSize(form->data());
  else
    s.Word.assign(form->View());
}

const StructureKeyword* FindStructureKeyword(std::string_view upper) {
  for (const StructureKeyword& k : kStructureKeywords)
    if (k.word == upper) return &k;
  return nullptr;
}

}  // namespace

void HandleWord(FormatState& s) {
  // A longer word is in no table and acts on no structure.
  if (s.Word.size() > kMaxDictWordLength) return;
  WordKey key(s.Word);
  std::string_view upper = key.View();
  if (s.ConvertWords) ConvertWord(s, key);
  if (!s.Structure || !MayActOnStack(upper)) return;
  CloseEntries(s, upper);
  UpdateCaseLevel(s, upper);
  const StructureKeyword* k = FindStructureKeyword(upper);
  if (k != nullptr && (!k->outside_parens || ParenDepth == 0)) OpenEntry(s, *k);
}

void PopTransient(FormatState& s) {
  while (s.StackTop > 0 && (IsStatementEntry(TopCloser(s)) || TopCloser(s) == Closer::kLabelUses))
    PopEntry(s);
}

void PushEntry(FormatState& s, const StackEntry& entry) {
  if (s.StackTop == kStackSize) {
    s.Overflow.push_back(entry.closer);
    return;
  }
  s.Stack[s.StackTop] = entry;
  s.Stack[s.StackTop].pushed_at = s.LineBreaks;
  ++s.StackTop;
}

}  // namespace korva
