// All state of one file's formatting, shared by reference by every pass and rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/piece_text.h"
#include "formatter/format_options.h"
#include "platform/text_file.h"
#include "words/dictionary.h"

namespace korva {

// What closes a structure entry: a word, or a marker that no word can equal.
enum class Closer : uint8_t {
  kEnd,             // "END"
  kUntil,           // "UNTIL"
  kThen,            // "THEN"
  kDo,              // "DO"
  kElse,            // "ELSE"
  kUntilSemicolon,  // "until;": the condition after UNTIL, ended by ";"
  kElseSemicolon,   // "else;": the statement after ELSE
  kDoSemicolon,     // "do;": the statement after DO
  kCaseLabel,       // "case:;": the statement of a case label
  kLabelUses,       // "labus;": a LABEL or USES list
  kSection,         // "begin;": a TYPE, CONST or VAR section
};

// What an entry closed by END stands for, where the rules tell them apart.
enum class EntryKind : uint8_t {
  kPlain,     // BEGIN, CASE, ASM, and every entry not closed by END
  kBody,      // RECORD, OBJECT, CLASS, INTERFACE: fields, members, visibility sections
  kVariant,   // the CASE of a record's variant part: closed with the record by its END
  kTry,       // TRY: EXCEPT and FINALLY stand at its column
  kUnitPart,  // INITIALIZATION: FINALIZATION stands at its column
};

// One open structure.
struct StackEntry {
  Closer closer = Closer::kEnd;
  EntryKind kind = EntryKind::kPlain;
  uint8_t indent = 0;      // indentation of the closing word
  uint64_t pushed_at = 0;  // LineBreaks at the push; Pending once a line break came since
  uint8_t align = 0;       // THEN, DO, until;: column where the condition begins
  // The lines inside start at `indent` itself (a case label that ends its line).
  bool body_at_indent = false;
  // A class or interface type with no member yet: a ";" or OF right after its heading makes
  // it a forward or class-reference declaration, which has no END.
  bool heading_only = false;
  uint8_t paren_depth = 0;  // ParenDepth at the push
};

inline constexpr size_t kStackSize = 255;

// The structure stack as it stood at a conditional directive (see conditionals.h).
struct StructureAt {
  std::vector<StackEntry> entries;  // Stack[0 .. StackTop)
  std::vector<Closer> overflow;
  uint8_t case_level = 0;
  uint8_t paren_depth = 0;
  bool in_asm = false;
};

// LastSymbol after a word or a number.
inline constexpr char kWordTaken = 'a';

// The quote state machine of program text. From kCode, the symbol handling enters the
// others (at an apostrophe, "{", "(" before "*"); only the quoted-character handling leaves
// them, each by its own closer. No other transition exists.
enum QuoteStates : uint8_t {
  kCode = 0,
  kStringLiteral = 1,
  kBraceComment = 2,
  kParenStarComment = 3,
  kLineComment = 4,  // "//" to the line end; the line break leaves it
};

// How the word after a symbol is read: "&" escapes it from every table, and a word after
// "@" is a label, which converts like any word but never acts on the structure stack.
enum class WordMark : uint8_t { kNone, kEscaped, kLabel };

// How far the characters taken so far form a decimal number literal; a sign right after
// its exponent letter belongs to the number and gets no blanks.
enum class NumberState : uint8_t { kNone, kIntDigits, kDot, kFracDigits, kExponent, kHex };

// The columns a byte takes on its line, by its value: one each [0], or, in a text that counts
// characters [1], none for a byte that continues a character. One load per character read.
inline constexpr auto kByteColumns = [] {
  std::array<std::array<uint8_t, 256>, 2> columns{};
  for (size_t c = 0; c < 256; ++c) {
    columns[0][c] = 1;
    columns[1][c] = (c & 0xC0) == 0x80 ? 0 : 1;
  }
  return columns;
}();

// The configuration is the options the file is formatted with, which do not change during
// the file; its Words are never null once configured.
struct FormatState : FormatOptions {
  bool LaterDialect = false;  // the block forms of the later dialects are known
  const uint8_t* ByteColumns = kByteColumns[0].data();  // kByteColumns as CountCharacters says

  // Files of the running pass, and the host they live on.
  DiskInterface* Disk = nullptr;
  TextFile* InputFile = nullptr;
  TextFile* OutputFile = nullptr;

  // Current piece and character.
  PieceText Line;                  // the piece being built, a word first; any length
  char Ch = 0;                     // lookahead: read, not yet taken
  uint8_t Column = 0;              // columns of the output line ahead of Ch (8-bit, wraps)
  uint8_t Indent = 0;              // blanks in front of the current output line
  bool NewLine = false;            // the piece in Line begins a new output line
  bool PieceOpensComment = false;  // the piece is a "(" that opens a comment in program text

  // The running pass: 1 and 3 format, 2 wraps.
  uint8_t PassNo = 0;

  // Structure stack: entries 0 .. StackTop-1 are in use (the design's 1 .. StackTop).
  std::array<StackEntry, kStackSize> Stack{};
  uint8_t StackTop = 0;
  // Closers of the entries pushed while the stack was full, newest last: they take no part
  // in the layout, but keep closing words and ";" paired with the pushes they match.
  std::vector<Closer> Overflow;
  uint8_t CaseLevel = 0;
  // Line breaks of the pass so far: marking every open entry at each line break is one
  // increment instead of a walk over the stack; in 64 bits, it never wraps.
  uint64_t LineBreaks = 0;
  // Where each open {$IF...} found the stack, innermost last; those nested too deep to
  // follow are only counted.
  std::vector<StructureAt> Conditionals;
  uint32_t UntrackedConditionals = 0;

  // Program-text state of the format pass.
  uint8_t QuoteState = kCode;
  bool OpeningStar = false;  // the next character is the star of "(*", which closes nothing
  bool IdentRun = false;     // the character last taken belongs to an identifier
  NumberState Number = NumberState::kNone;
  uint8_t ParenDepth = 0;  // open "(" and "[" of program text; sections open only outside them
  WordMark NextWord = WordMark::kNone;  // set by the symbol right before a word
  bool InAsm = false;                   // inside an ASM block only its END acts on the stack
  char LastSymbol = 0;   // the code symbol last taken; kWordTaken after a word or number
  uint8_t LastWord = 0;  // the structure keyword that was the last word, 0 for another word

  uint16_t IoError = 0;

  // Sets the configuration from the options.
  void Configure(const FormatOptions& options);
  // The top entry; only while StackTop > 0.
  StackEntry& Top() { return Stack[StackTop - 1]; }
  const StackEntry& Top() const { return Stack[StackTop - 1]; }
  // True when a line break came since `entry` was pushed.
  bool Pending(const StackEntry& entry) const { return entry.pushed_at != LineBreaks; }
};

}  // namespace korva
