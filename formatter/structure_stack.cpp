#include "formatter/structure_stack.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formatter/char_io.h"
#include "formatter/symbol_spacing.h"
#include "words/dictionary.h"
#include "words/structure_words.h"

namespace korva {

namespace {

// Where a pushed entry takes its closing indentation from.
enum class IndentFrom : uint8_t { kLine, kKeywordColumn };

// Which texts know a word as a structure keyword: every text, or only one in a later dialect
// (in a Turbo Pascal 6.0 text TRY, CLASS or PUBLIC may be identifiers).
enum class Known : uint8_t { kAlways, kLater };

// The words that act on the stack: those that open an entry, in the order of
// kStructureKeywords, then the further words of kFurtherKeywords.
enum class Keyword : uint8_t {
  kNone,
  // Openers.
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
  kTry,
  kClass,
  kInterface,
  kDispInterface,
  kInitialization,
  kFinalization,
  kResourceString,
  kThreadVar,
  // Further words.
  kProcedure,
  kFunction,
  kImplementation,
  kEnd,
  kConstructor,
  kDestructor,
  kOperator,
  kOf,
  kTo,
  kExcept,
  kFinally,
  kPrivate,
  kProtected,
  kPublic,
  kPublished,
  kStrict,
};

struct StructureKeyword {
  std::string_view word;
  Known known;
  Closer closer;
  EntryKind kind;
  IndentFrom indent;    // in a later dialect's text every body takes it from its line
  bool aligns;          // the entry remembers where the condition after the keyword begins
  bool outside_parens;  // opens only while no parenthesis is open
};

using enum Closer;
using enum EntryKind;
using enum IndentFrom;
using enum Known;

// The keywords that open an entry. Declaration sections open only outside parentheses, so
// a VAR or CONST parameter does not start a section.
constexpr std::array<StructureKeyword, 25> kStructureKeywords{{
    {"BEGIN", kAlways, kEnd, kPlain, kLine, false, false},
    {"REPEAT", kAlways, kUntil, kPlain, kLine, false, false},
    {"CASE", kAlways, kEnd, kPlain, kLine, false, false},
    {"RECORD", kAlways, kEnd, kBody, kKeywordColumn, false, false},
    {"IF", kAlways, kThen, kPlain, kLine, true, false},
    {"THEN", kAlways, kElse, kPlain, kLine, false, false},
    {"WHILE", kAlways, kDo, kPlain, kLine, true, false},
    {"UNTIL", kAlways, kUntilSemicolon, kPlain, kLine, true, false},
    {"ELSE", kAlways, kElseSemicolon, kPlain, kLine, false, false},
    {"DO", kAlways, kDoSemicolon, kPlain, kLine, false, false},
    {"OBJECT", kAlways, kEnd, kBody, kKeywordColumn, false, false},
    {"ASM", kAlways, kEnd, kPlain, kLine, false, false},
    {"TYPE", kAlways, kSection, kPlain, kLine, false, true},
    {"CONST", kAlways, kSection, kPlain, kLine, false, true},
    {"VAR", kAlways, kSection, kPlain, kLine, false, true},
    {"LABEL", kAlways, kLabelUses, kPlain, kLine, false, true},
    {"USES", kAlways, kLabelUses, kPlain, kLine, false, true},
    {"TRY", kLater, kEnd, kTry, kLine, false, false},
    {"CLASS", kLater, kEnd, kBody, kLine, false, false},
    {"INTERFACE", kLater, kEnd, kBody, kLine, false, false},
    {"DISPINTERFACE", kLater, kEnd, kBody, kLine, false, false},
    {"INITIALIZATION", kLater, kEnd, kUnitPart, kLine, false, false},
    {"FINALIZATION", kLater, kEnd, kUnitPart, kLine, false, false},
    {"RESOURCESTRING", kLater, kSection, kPlain, kLine, false, true},
    {"THREADVAR", kLater, kSection, kPlain, kLine, false, true},
}};
constexpr Keyword kLastOpener = Keyword::kThreadVar;
constexpr size_t kKeywordCount = static_cast<size_t>(Keyword::kStrict) + 1;

struct FurtherKeyword {
  std::string_view word;
  Known known;
};

// The words after the openers, in the order of Keyword.
constexpr std::array<FurtherKeyword, 16> kFurtherKeywords{{
    {"PROCEDURE", kAlways},
    {"FUNCTION", kAlways},
    {"IMPLEMENTATION", kAlways},
    {"END", kAlways},
    {"CONSTRUCTOR", kAlways},
    {"DESTRUCTOR", kAlways},
    {"OPERATOR", kLater},
    {"OF", kAlways},
    {"TO", kLater},
    {"EXCEPT", kLater},
    {"FINALLY", kLater},
    {"PRIVATE", kLater},
    {"PROTECTED", kLater},
    {"PUBLIC", kLater},
    {"PUBLISHED", kLater},
    {"STRICT", kLater},
}};

// The words that end a declaration section ("begin;"): a further section, a routine's
// heading, the implementation part.
constexpr std::array<Keyword, 15> kSectionWords{
    Keyword::kType,       Keyword::kConst,          Keyword::kVar,
    Keyword::kLabel,      Keyword::kProcedure,      Keyword::kFunction,
    Keyword::kUses,       Keyword::kImplementation, Keyword::kConstructor,
    Keyword::kDestructor, Keyword::kOperator,       Keyword::kResourceString,
    Keyword::kThreadVar,  Keyword::kInitialization, Keyword::kFinalization};

// The words before which ELSE, END and UNTIL-like words drop the statement entries their
// statement leaves open.
constexpr std::array<Keyword, 6> kStatementEnders{Keyword::kElse,    Keyword::kEnd,
                                                  Keyword::kUntil,   Keyword::kExcept,
                                                  Keyword::kFinally, Keyword::kFinalization};

// Where a word stands, as far as the context rules below ask.
enum class Context : uint8_t {
  kAfterTypeMark,  // after "=" or ":", or inside parentheses: a type is written there
  kAfterOf,        // right after OF
  kAfterTo,        // right after TO (REFERENCE TO)
  kAfterClass,     // right after CLASS (CLASS FUNCTION, CLASS VAR, ...)
  kNotAsType,      // anywhere but right after "=" or ":", where a type is written
  kInParens,       // inside parentheses
  kInBody,         // directly inside a RECORD, OBJECT or CLASS body or its variant part
  kInFreshBody,    // right after the heading of a CLASS or INTERFACE type
  kInTry,          // inside a TRY
  kInUnitPart,     // inside an INITIALIZATION part
  kBodyMember,     // a visibility word of a body (not the PRIVATE of STRICT PRIVATE)
};

// What a word does in that context instead of what the keyword tables say.
enum class Effect : uint8_t {
  kNothing,        // no entry is closed or opened: the word is part of a type or a member
  kEndsHeading,    // closes a section on top, as a routine's heading does; opens nothing
  kOpensVariant,   // opens the variant part, closed with its record by the record's END
  kEndsFreshBody,  // the type was a class reference: its entry goes, as no END will come
  kStandsAtEntry,  // placed at the top entry's column, which stays open: EXCEPT, FINALLY
  kStandsAtBody,   // closes a section inside the body, then stands at the body's column
};

struct ContextRule {
  Keyword word;
  Context where;
  Effect effect;
};

// The rules that depend on where a word stands. The first row whose word and context match
// decides; a word that no row matches acts as the keyword tables say.
constexpr ContextRule kContextRules[] = {
    // Procedural types (T = procedure (X: Integer); P: function: Boolean; parameters of
    // procedural type) and method pointers (procedure ... of object, reference to procedure).
    {Keyword::kProcedure, Context::kAfterTypeMark, Effect::kNothing},
    {Keyword::kFunction, Context::kAfterTypeMark, Effect::kNothing},
    {Keyword::kObject, Context::kAfterOf, Effect::kNothing},
    {Keyword::kProcedure, Context::kAfterTo, Effect::kNothing},
    {Keyword::kFunction, Context::kAfterTo, Effect::kNothing},
    // A VAR or CONST parameter neither opens nor closes a section.
    {Keyword::kVar, Context::kInParens, Effect::kNothing},
    {Keyword::kConst, Context::kInParens, Effect::kNothing},
    // The variant part of a record: CASE inside a RECORD or OBJECT.
    {Keyword::kCase, Context::kInBody, Effect::kOpensVariant},
    // TFoo = class; TFoo = class(TBase); and TFooClass = class of TFoo have no END.
    {Keyword::kOf, Context::kInFreshBody, Effect::kEndsFreshBody},
    // CLASS FUNCTION, CLASS VAR, CLASS OPERATOR ...: one member, heading or declaration.
    {Keyword::kProcedure, Context::kAfterClass, Effect::kNothing},
    {Keyword::kFunction, Context::kAfterClass, Effect::kNothing},
    {Keyword::kConstructor, Context::kAfterClass, Effect::kNothing},
    {Keyword::kDestructor, Context::kAfterClass, Effect::kNothing},
    {Keyword::kOperator, Context::kAfterClass, Effect::kNothing},
    {Keyword::kVar, Context::kAfterClass, Effect::kNothing},
    {Keyword::kThreadVar, Context::kAfterClass, Effect::kNothing},
    {Keyword::kClass, Context::kNotAsType, Effect::kEndsHeading},
    // INTERFACE opens a body only as a type; the unit's INTERFACE acts on nothing.
    {Keyword::kInterface, Context::kNotAsType, Effect::kNothing},
    {Keyword::kDispInterface, Context::kNotAsType, Effect::kNothing},
    // Visibility sections: the word at the body's column, the members one step deeper.
    {Keyword::kPrivate, Context::kBodyMember, Effect::kStandsAtBody},
    {Keyword::kProtected, Context::kBodyMember, Effect::kStandsAtBody},
    {Keyword::kPublic, Context::kBodyMember, Effect::kStandsAtBody},
    {Keyword::kPublished, Context::kBodyMember, Effect::kStandsAtBody},
    {Keyword::kStrict, Context::kBodyMember, Effect::kStandsAtBody},
    // TRY ... EXCEPT / FINALLY ... END, INITIALIZATION ... FINALIZATION ... END.
    {Keyword::kExcept, Context::kInTry, Effect::kStandsAtEntry},
    {Keyword::kFinally, Context::kInTry, Effect::kStandsAtEntry},
    {Keyword::kFinalization, Context::kInUnitPart, Effect::kStandsAtEntry},
};

constexpr size_t kKeywordLength = 6;  // RECORD and OBJECT

// The keywords are the dictionary's structure words, in the same order: a word's one look-up
// in the dictionary gives its keyword as its mark.
constexpr bool kSameWords = [] {
  if (kStructureWords.size() != kKeywordCount - 1) return false;
  for (size_t i = 0; i < kStructureKeywords.size(); ++i)
    if (kStructureWords[i] != kStructureKeywords[i].word) return false;
  for (size_t i = 0; i < kFurtherKeywords.size(); ++i)
    if (kStructureWords[kStructureKeywords.size() + i] != kFurtherKeywords[i].word) return false;
  return true;
}();
static_assert(kSameWords);

// Which texts know each keyword, by its id.
constexpr auto kKnownBy = [] {
  std::array<Known, kKeywordCount> known{};
  for (size_t i = 0; i < kStructureKeywords.size(); ++i) known[i + 1] = kStructureKeywords[i].known;
  for (size_t i = 0; i < kFurtherKeywords.size(); ++i)
    known[kStructureKeywords.size() + 1 + i] = kFurtherKeywords[i].known;
  return known;
}();

template <size_t N>
bool IsIn(const std::array<Keyword, N>& words, Keyword k) {
  return std::find(words.begin(), words.end(), k) != words.end();
}

// The word that closes an entry of this kind; markers have none.
Keyword CloserWord(Closer c) {
  switch (c) {
    case kEnd:
      return Keyword::kEnd;
    case kUntil:
      return Keyword::kUntil;
    case kThen:
      return Keyword::kThen;
    case kDo:
      return Keyword::kDo;
    case kElse:
      return Keyword::kElse;
    default:
      return Keyword::kNone;
  }
}

// Entries that end with the statement they stand in.
bool IsStatementEntry(Closer c) {
  return c == kElse || c == kUntilSemicolon || c == kCaseLabel || c == kElseSemicolon ||
         c == kDoSemicolon;
}

// The closer of the newest entry, ignored ones first; only while StackTop > 0.
Closer TopCloser(const FormatState& s) {
  return s.Overflow.empty() ? s.Top().closer : s.Overflow.back();
}

// The kind of the newest entry that takes part in the layout; kPlain for none.
EntryKind TopKind(const FormatState& s) {
  return s.StackTop == 0 || !s.Overflow.empty() ? kPlain : s.Top().kind;
}

// Directly inside a RECORD, OBJECT or CLASS body, or its variant part.
bool InBody(const FormatState& s) {
  EntryKind kind = TopKind(s);
  return kind == kBody || kind == kVariant;
}

// The body below a section opened inside it (a CONST or VAR section of a class), or on top.
bool InBodyOrItsSection(const FormatState& s) {
  if (InBody(s)) return true;
  return s.StackTop >= 2 && s.Overflow.empty() && s.Top().closer == kSection &&
         s.Stack[s.StackTop - 2].kind == kBody;
}

// Pops the newest entry without any effect on the layout.
void PopEntry(FormatState& s) {
  if (!s.Overflow.empty())
    s.Overflow.pop_back();
  else
    --s.StackTop;
}

// ELSE, END, UNTIL, EXCEPT, FINALLY and FINALIZATION first drop the statement entries their
// statement leaves open.
void DiscardStatementEntries(FormatState& s, Keyword word) {
  while (s.StackTop > 0 && IsStatementEntry(TopCloser(s)) && CloserWord(TopCloser(s)) != word)
    PopEntry(s);
}

// BEGIN closes the entries that last only until a block begins (a condition, a statement
// after THEN, ELSE or DO, a case label, a section), never an enclosing block's: a block
// directly inside a block is indented inside it. An assembler routine's ASM ends its local
// section as BEGIN does.
bool ClosesTop(const FormatState& s, Keyword word) {
  Closer c = TopCloser(s);
  if (CloserWord(c) != Keyword::kNone && CloserWord(c) == word) return true;
  if (word == Keyword::kBegin) return c != kEnd && c != kUntil;
  return c == kSection && (IsIn(kSectionWords, word) || word == Keyword::kAsm);
}

// A word that goes where `entry` stands: when the entry spans lines, on a new line at its
// indentation; never inside an identifier (the "End" of Item2End), which would split it.
void PlaceAt(FormatState& s, const StackEntry& entry) {
  if (s.Pending(entry) && !s.IdentRun) {
    s.NewLine = true;
    s.Column = static_cast<uint8_t>(s.Column - s.Indent + entry.indent);
    s.Indent = entry.indent;
  }
}

// Closing a structure that spans lines puts the word on a new line at the opener's
// indentation.
void CloseTop(FormatState& s) {
  if (!s.Overflow.empty()) {
    s.Overflow.pop_back();
    return;
  }
  PlaceAt(s, s.Top());
  --s.StackTop;
}

void CloseEntries(FormatState& s, Keyword word) {
  if (s.StackTop == 0) return;
  if (IsIn(kStatementEnders, word)) DiscardStatementEntries(s, word);
  // The body's one END closes a section inside it (public const ...) and a record's variant
  // parts with it.
  if (word == Keyword::kEnd) {
    if (!InBody(s) && InBodyOrItsSection(s)) PopEntry(s);
    while (s.StackTop > 0 && TopKind(s) == kVariant) PopEntry(s);
  }
  if (s.StackTop > 0 && ClosesTop(s, word)) CloseTop(s);
}

void UpdateCaseLevel(FormatState& s, Keyword word) {
  if (word == Keyword::kCase && s.CaseLevel == 0) s.CaseLevel = s.StackTop;
  if (word == Keyword::kEnd && s.CaseLevel == s.StackTop) s.CaseLevel = 0;
  // The ELSE of an open CASE stands at the indentation of its labels.
  if (word == Keyword::kElse && s.StackTop >= 1 && s.CaseLevel == s.StackTop - 1)
    s.Indent = static_cast<uint8_t>(s.IndentStep + s.Top().indent);
}

StackEntry NewEntry(FormatState& s, Closer closer, EntryKind kind) {
  StackEntry entry;
  entry.closer = closer;
  entry.kind = kind;
  entry.indent = s.Indent;
  entry.paren_depth = s.ParenDepth;
  return entry;
}

// A RECORD or OBJECT stands under its keyword only where its fields fit under the
// indentation cap; one further right (after "packed" and directives, or with -s) would
// have them cut back to the cap while its END stays under the keyword, and is laid out
// from its line instead, as with -k.
bool BodyFitsUnderKeyword(const FormatState& s) {
  int fields = s.Column - static_cast<int>(kKeywordLength) + s.IndentStep;
  return fields <= s.LineLength / 2;
}

void OpenEntry(FormatState& s, const StructureKeyword& k) {
  StackEntry entry = NewEntry(s, k.closer, k.kind);
  if (k.indent == kKeywordColumn && !s.KeepCompact && !s.LaterDialect && BodyFitsUnderKeyword(s))
    entry.indent = static_cast<uint8_t>(s.Column - kKeywordLength);
  // A class or interface type may turn out to be a forward or class-reference declaration.
  entry.heading_only = k.word == "CLASS" || k.word == "INTERFACE" || k.word == "DISPINTERFACE";
  if (k.aligns) {
    // The blanks after IF, WHILE and UNTIL move into the keyword's piece as written.
    while (s.Ch == ' ') {
      NextChar(s);
      s.Line.push_back(' ');
    }
    entry.align = s.Column;
  }
  PushEntry(s, entry);
}

const StructureKeyword* FindStructureKeyword(Keyword word) {
  if (word == Keyword::kNone || word > kLastOpener) return nullptr;
  return &kStructureKeywords[static_cast<size_t>(word) - 1];
}

// True when `where` holds for a word after the word `last`.
bool Holds(const FormatState& s, Context where, Keyword last) {
  switch (where) {
    case Context::kAfterTypeMark:
      return s.LastSymbol == '=' || s.LastSymbol == ':' || s.ParenDepth > 0;
    case Context::kAfterOf:
      return last == Keyword::kOf;
    case Context::kAfterTo:
      return last == Keyword::kTo;
    case Context::kAfterClass:
      return last == Keyword::kClass;
    case Context::kNotAsType:
      return s.LastSymbol != '=' && s.LastSymbol != ':';
    case Context::kInParens:
      return s.ParenDepth > 0;
    case Context::kInBody:
      return InBody(s);
    case Context::kInFreshBody:
      return TopKind(s) == kBody && s.Top().heading_only;
    case Context::kInTry:
    case Context::kInUnitPart: {
      EntryKind kind = where == Context::kInTry ? kTry : kUnitPart;
      // What a statement left open does not hide the TRY.
      for (size_t i = s.StackTop; i > 0 && s.Overflow.empty(); --i) {
        if (s.Stack[i - 1].kind == kind) return true;
        if (!IsStatementEntry(s.Stack[i - 1].closer)) return false;
      }
      return false;
    }
    case Context::kBodyMember:
      return last != Keyword::kStrict && InBodyOrItsSection(s);
  }
  return false;
}

// The rows of each word, in their order in kContextRules: a word finds its own rows by its
// id, without a search through the others, and most keywords (BEGIN, END, IF ...) have none.
struct RulesByWord {
  std::array<uint8_t, std::size(kContextRules)> rows;  // row numbers, grouped by word
  std::array<uint8_t, kKeywordCount + 1> first;        // the rows of word k: first[k] ..
};
constexpr RulesByWord kRulesByWord = [] {
  RulesByWord index{};
  size_t n = 0;
  for (size_t k = 0; k < kKeywordCount; ++k) {
    index.first[k] = static_cast<uint8_t>(n);
    for (size_t row = 0; row < std::size(kContextRules); ++row)
      if (static_cast<size_t>(kContextRules[row].word) == k)
        index.rows[n++] = static_cast<uint8_t>(row);
  }
  index.first[kKeywordCount] = static_cast<uint8_t>(n);
  return index;
}();

const ContextRule* FindContextRule(const FormatState& s, Keyword word, Keyword last) {
  auto k = static_cast<size_t>(word);
  for (size_t i = kRulesByWord.first[k]; i < kRulesByWord.first[k + 1]; ++i) {
    const ContextRule& rule = kContextRules[kRulesByWord.rows[i]];
    if (Holds(s, rule.where, last)) return &rule;
  }
  return nullptr;
}

void Apply(FormatState& s, const ContextRule& rule, Keyword word) {
  switch (rule.effect) {
    case Effect::kNothing:
      return;
    case Effect::kEndsHeading:
      if (s.StackTop > 0 && TopCloser(s) == kSection) CloseTop(s);
      return;
    case Effect::kOpensVariant:
      PushEntry(s, NewEntry(s, kEnd, kVariant));
      return;
    case Effect::kEndsFreshBody:
      PopEntry(s);
      return;
    case Effect::kStandsAtEntry:
      DiscardStatementEntries(s, word);
      if (s.StackTop > 0 && s.Overflow.empty()) PlaceAt(s, s.Top());
      return;
    case Effect::kStandsAtBody:
      if (!InBody(s)) CloseTop(s);  // a section of the body
      if (InBody(s)) PlaceAt(s, s.Top());
      return;
  }
}

void HandleKeyword(FormatState& s, Keyword word, Keyword last) {
  // In the built-in assembler a line break ends a statement: no rule may add one there.
  if (s.InAsm) {
    if (word != Keyword::kEnd) return;
    s.InAsm = false;
  }
  s.LastWord = static_cast<uint8_t>(word);
  const ContextRule* rule = FindContextRule(s, word, last);
  if (rule == nullptr || rule->effect != Effect::kEndsFreshBody) NoteWordInHeading(s);
  if (word == Keyword::kAsm) s.InAsm = true;
  if (rule != nullptr) {
    Apply(s, *rule, word);
    return;
  }
  CloseEntries(s, word);
  UpdateCaseLevel(s, word);
  const StructureKeyword* k = FindStructureKeyword(word);
  if (k != nullptr && (!k->outside_parens || s.ParenDepth == 0)) OpenEntry(s, *k);
}

}  // namespace

void HandleStructureWord(FormatState& s, uint8_t mark, uint8_t last) {
  // A later dialect's word only in such a text: in another it is an identifier.
  if (!s.LaterDialect && kKnownBy[mark] != kAlways) {
    if (!s.InAsm) NoteWordInHeading(s);
    return;
  }
  HandleKeyword(s, static_cast<Keyword>(mark), static_cast<Keyword>(last));
}

void PopTransient(FormatState& s) {
  while (s.StackTop > 0 && (IsStatementEntry(TopCloser(s)) || TopCloser(s) == kLabelUses))
    PopEntry(s);
  // TFoo = class; and TFoo = class(TBase); declare a class without a body.
  if (TopKind(s) == kBody && s.Top().heading_only && s.ParenDepth == s.Top().paren_depth)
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
