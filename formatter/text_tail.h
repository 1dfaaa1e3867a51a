// The text after the program text. The program text ends at its first Ctrl-Z, as the
// compiler reads it; what follows the Ctrl-Z characters there (a leftover after the end of
// a file) is no program text, and is kept byte for byte behind one Ctrl-Z. Nor does the
// compiler read what follows the full stop after the program's closing END: notes there
// (documentation, a message trailer) are kept byte for byte too, and the passes never see
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

// A text cut where the passes stop reading it.
struct TextParts {
  std::string_view program;  // what the passes read
  std::string_view notes;    // after the closing END's full stop: kept as it is; often empty
  std::string_view tail;     // after the first run of Ctrl-Z: kept behind one; often empty
  // The program part is in a later dialect (dialect.h): decided by the scan that cuts it.
  bool later_dialect = false;
};

// When a character other than Ctrl-Z follows the first run of Ctrl-Z characters of `text`,
// the program part ends after the first Ctrl-Z and the tail is what follows the run;
// otherwise the program part is the whole text and there is no tail. No notes.
TextParts SplitAtTail(std::string_view text);

// SplitAtTail, and then the notes: when the program part holds a closing END (the first END
// of program text, as the token guard's lexer reads it, followed by a lone full stop) and
// anything but blanks, tabs and line breaks follows its full stop before the first Ctrl-Z,
// the program part ends with that full stop and the rest of it is the notes. The tokens read
// up to the closing END are the program part's: its dialect is decided from them.
TextParts SplitText(std::string_view text);

// `formatted` followed by a Ctrl-Z, unless it ends with one, and `tail`; `formatted` alone
// when the tail is empty.
std::string WithTail(std::string formatted, std::string_view tail);

// The whole text again: `formatted` (the passes' result of `parts.program`, without the
// Ctrl-Z they end it with when notes follow), the notes, and the tail as WithTail puts it.
std::string Joined(std::string formatted, const TextParts& parts);

// Where SplitText cuts a text, as offsets from its start: the program part is [0, program),
// the notes [program, notes_end) and the tail [tail, size), each possibly empty.
struct TextCuts {
  int64_t program = 0;
  int64_t notes_end = 0;
  int64_t tail = 0;
  int64_t size = 0;
  // The program part holds a NUL byte: no program (the other cuts are then not found).
  bool holds_nul = false;
  bool later_dialect = false;  // as TextParts has it
};

// The cuts of the text that `source` reads, found as SplitText finds them, a block at a
// time: memory stays flat whatever the size of a part. Returns 0 or the code of a failed
// read.
uint16_t FindCuts(FileHandle& source, TextCuts* cuts);

}  // namespace korva
