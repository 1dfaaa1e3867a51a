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

// The words that act on the stack: those that open an entry, in the order of
// kStructureKeywords, then the further words that end a declaration section, then END.
enum class Keyword : uint8_t {
  kNone,
  kBegin,
  kRepeat,
  kCase,
  kRecord,
  kIf,
  kThen,
  kWhile,
  kUntil,
  kElse,
  kDo,
  kObject,
  kAsm,
  kType,
  kConst,
  kVar,
  kLabel,
  kUses,
  kProcedure,
  kFunction,
  kImplementation,
  kEnd,
};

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
constexpr Keyword kLastOpener = Keyword::kUses;

// The words after the openers, in the order of Keyword.
constexpr std::array<std::string_view, 4> kFurtherKeywords{"PROCEDURE", "FUNCTION",
                                                           "IMPLEMENTATION", "END"};

// The words that end a declaration section.
constexpr std::array<Keyword, 8> kSectionWords{
    Keyword::kType,      Keyword::kConst,    Keyword::kVar,  Keyword::kLabel,
    Keyword::kProcedure, Keyword::kFunction, Keyword::kUses, Keyword::kImplementation};

constexpr size_t kKeywordLength = 6;  // RECORD and OBJECT

// The keywords by their keys, in a small open-addressing table: every word of a text is
// classified once, by its key's hash, and the rules compare the class instead of letters.
// The table is a byte per slot and mostly empty, so that a word that is no keyword, the
// usual case, costs one load.
class KeywordTable {
 public:
  KeywordTable() {
    for (size_t i = 0; i < kStructureKeywords.size(); ++i)
      Place(kStructureKeywords[i].word, static_cast<Keyword>(i + 1));
    for (size_t i = 0; i < kFurtherKeywords.size(); ++i)
      Place(kFurtherKeywords[i], static_cast<Keyword>(static_cast<size_t>(kLastOpener) + 1 + i));
  }
  // The keyword whose key is `key`, or kNone.
  Keyword Find(const WordKey& key) const {
    for (size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
      Keyword k = slots_[slot];
      if (k == Keyword::kNone || keys_[static_cast<size_t>(k)] == key) return k;
    }
  }

 private:
  static constexpr size_t kSlots = 256;  // a power of two, less than a tenth full
  static constexpr size_t kKeywords = static_cast<size_t>(Keyword::kEnd) + 1;
  static size_t SlotOf(const WordKey& key) { return (key.Hash() >> 7) % kSlots; }
  void Place(std::string_view word, Keyword keyword) {
    WordKey key(word);
    size_t slot = SlotOf(key);
    while (slots_[slot] != Keyword::kNone) slot = (slot + 1) % kSlots;
    slots_[slot] = keyword;
    keys_[static_cast<size_t>(keyword)] = key;
  }
  std::array<Keyword, kSlots> slots_{};
  std::array<WordKey, kKeywords> keys_;
};

// Built before main: it depends on constants only, and a lookup then needs no test of
// whether it was built.
const KeywordTable kKeywordTable;

Keyword KeywordOf(const WordKey& key) {
  return kKeywordTable.Find(key);
}

bool IsSectionWord(Keyword k) {
  return std::find(kSectionWords.begin(), kSectionWords.end(), k) != kSectionWords.end();
}

// The word that closes an entry of this kind; markers have none.
Keyword CloserWord(Closer c) {
  switch (c) {
    case Closer::kEnd:
      return Keyword::kEnd;
    case Closer::kUntil:
      return Keyword::kUntil;
    case Closer::kThen:
      return Keyword::kThen;
    case Closer::kDo:
      return Keyword::kDo;
    case Closer::kElse:
      return Keyword::kElse;
    default:
      return Keyword::kNone;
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
void DiscardStatementEntries(FormatState& s, Keyword word) {
  while (s.StackTop > 0 && IsStatementEntry(TopCloser(s)) && CloserWord(TopCloser(s)) != word)
    PopEntry(s);
}

bool ClosesTop(const FormatState& s, Keyword word) {
  Closer c = TopCloser(s);
  return (CloserWord(c) != Keyword::kNone && CloserWord(c) == word) || word == Keyword::kBegin ||
         (c == Closer::kSection && IsSectionWord(word));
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

void CloseEntries(FormatState& s, Keyword word) {
  if (s.StackTop == 0) return;
  if (word == Keyword::kElse || word == Keyword::kEnd || word == Keyword::kUntil)
    DiscardStatementEntries(s, word);
  if (s.StackTop > 0 && ClosesTop(s, word)) CloseTop(s);
}

void UpdateCaseLevel(FormatState& s, Keyword word) {
  if (word == Keyword::kCase && s.CaseLevel == 0) s.CaseLevel = s.StackTop;
  if (word == Keyword::kEnd && s.CaseLevel == s.StackTop) s.CaseLevel = 0;
  // The ELSE of an open CASE stands at the indentation of its labels.
  if (word == Keyword::kElse && s.StackTop >= 1 && s.CaseLevel == s.StackTop - 1)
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
  const WordForm* form = s.Words->Find(key);
  if (form == nullptr) return;
  if (form->size() == s.Word.size())
    s.Word.ReplaceSameSize(form->data());
  else
    s.Word.assign(form->View());
}

const StructureKeyword* FindStructureKeyword(Keyword word) {
  if (word == Keyword::kNone || word > kLastOpener) return nullptr;
  return &kStructureKeywords[static_cast<size_t>(word) - 1];
}

}  // namespace

void HandleWord(FormatState& s, bool label) {
  // A longer word is in no table and acts on no structure.
  if (s.Word.size() > kMaxDictWordLength) return;
  WordKey key(s.Word);
  if (s.ConvertWords) ConvertWord(s, key);
  if (!s.Structure || label) return;
  Keyword word = KeywordOf(key);
  if (word == Keyword::kNone) return;
  // In the built-in assembler a line break ends a statement: no rule may add one there.
  // The "End" of Item2End or End1 is no END there: the identifier goes on.
  bool whole = !s.IdentRun && !IsDigit(s.Ch);
  if (s.InAsm) {
    if (word != Keyword::kEnd || !whole) return;
    s.InAsm = false;
  }
  if (word == Keyword::kAsm && whole) s.InAsm = true;
  CloseEntries(s, word);
  UpdateCaseLevel(s, word);
  const StructureKeyword* k = FindStructureKeyword(word);
  if (k != nullptr && (!k->outside_parens || s.ParenDepth == 0)) OpenEntry(s, *k);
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
