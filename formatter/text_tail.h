// The text after the program text. The program text ends at its first Ctrl-Z, as the
// compiler reads it; what follows the Ctrl-Z characters there (a leftover after the end of
// a file) is no program text, and is kept byte for byte behind one Ctrl-Z.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "formatter/format_state.h"
#include "platform/disk_interface.h"
#include "platform/text_file.h"

namespace korva {

// A text cut where its tail begins.
struct TextParts {
  std::string_view program;  // what the passes read
  std::string_view tail;     // kept as it is; empty when there is none
};

// When a character other than Ctrl-Z follows the first run of Ctrl-Z characters of `text`,
// the program part ends after the first Ctrl-Z and the tail is what follows the run;
// otherwise the program part is the whole text and there is no tail.
TextParts SplitAtTail(std::string_view text);

// `formatted` followed by a Ctrl-Z, unless it ends with one, and `tail`; `formatted` alone
// when the tail is empty.
std::string WithTail(std::string formatted, std::string_view tail);

// Opens `name` as the input of pass s.PassNo: the first pass reads the program text of the
// source alone and keeps its tail in s.Tail. Failure is left pending.
void OpenPassInput(TextFile& input, DiskInterface& disk, FormatState& s, const std::string& name);

}  // namespace korva
