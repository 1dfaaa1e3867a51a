// Option parsing: the words of the command line and of configuration files become the
// settings and the source name of a run.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "style/settings.h"
#include "words/list_file_reader.h"

namespace korva {

// What option words give, and where parsing writes the screens they ask for.
struct OptionParse {
  // The defaults and no source name; screens and complaints go to `out`.
  OptionParse(std::ostream& out, DiskInterface& disk) : out(out), disk(disk) {}

  SettingsRecord settings;      // starts as the defaults
  std::string source;           // the source name or pattern as written; empty until one is given
  std::ostream& out;            // the about screen, the listings, the usage text and complaints
  DiskInterface& disk;          // configuration files are read through it
  ListWordReader config_words;  // splits configuration lines; widened by the first one read
};

// How a parse ends before its words are done: its text (a complaint, the usage text) is on
// p.out already; the run ends with `status`. Thrown by the functions below, taken back into
// a value by ParseCommandLine and the style loader: the parser never ends the program.
struct ParseEnd {
  int status;
};

// Walks the (already re-split) command-line words into `p`. Returns nothing once all words
// are taken (then p.source is set, unless -a or -b set InfoOnly), or the exit status when the
// words end the run: the usage text or a complaint, written on p.out.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, OptionParse& p);

// Applies one argument or configuration-file word, or throws ParseEnd as above.
void ParseOption(const std::string& arg, OptionParse& p);

// Applies the words of the configuration file `path` (the value of -c, cut already), or
// throws ParseEnd as above.
void ApplyConfigFile(const std::string& path, OptionParse& p);

// The complaint of a bad option on p.out, and the parse's end (ParseEnd).
[[noreturn]] void BadOption(OptionParse& p);

// After all words, so that -y and -s may come in either order: a comment column beyond the
// line length is a bad option (ParseEnd).
void CheckCommentColumn(OptionParse& p);

// Writes the about screen (-a) on `out`.
void WriteAboutScreen(std::ostream& out);

}  // namespace korva
